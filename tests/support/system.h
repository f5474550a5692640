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

}  // namespace tavo::testing
