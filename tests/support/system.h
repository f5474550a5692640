// Test support: which system the tests run on, for the few that need what only one system has.
#pragma once

namespace tavo::testing {

/// Windows has no /dev/full, /proc or resource limits, and may refuse links to an ordinary user:
/// tests that need them are skipped there with the reason.
#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

/// AddressSanitizer and ThreadSanitizer map shadow memory and run on stacks far larger than the
/// programs' own: tests of tight memory and stack limits are skipped under them. GCC says so
/// with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVO_SHADOW_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVO_SHADOW_SANITIZER 1
#endif
#endif
#if defined(TAVO_SHADOW_SANITIZER)
inline constexpr bool kShadowSanitizer = true;
#else
inline constexpr bool kShadowSanitizer = false;
#endif

/// An unoptimised build keeps each local in a stack slot of its own.
#if defined(__OPTIMIZE__)
inline constexpr bool kOptimised = true;
#else
inline constexpr bool kOptimised = false;
#endif

}  // namespace tavo::testing
