// Which vector instructions the fast kernels may use: SSE2 where the target has it, unless
// TAVO_PORTABLE_KERNELS asks for the portable forms, which every target compiles and a preset
// of their own builds and tests. Also the one cache hint the output takes, where the CPU has it.
#pragma once

#if defined(__SSE2__) && !defined(TAVO_PORTABLE_KERNELS)
#define TAVO_SSE2 1
#include <emmintrin.h>
#else
#define TAVO_SSE2 0
#endif

#if TAVO_SSE2 && defined(__GNUC__)
#include <cpuid.h>
#endif

#include <cstddef>

namespace tavo {

/// The bytes one vector instruction loads, compares or stores: the piece in which the kernels
/// move and look at text, and the room a buffer keeps behind a line so that its last piece fits.
inline constexpr std::size_t kVectorBytes = 16;

#if TAVO_SSE2 && defined(__GNUC__)
// Whether the CPU has PREFETCHW, as its extended features tell.
inline const bool kCanPrefetchForWrite = [] {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
}();
#endif

/// Asks for the cache line that holds `address` in this CPU's cache, ready to be written: memory
/// that another CPU has read since this one wrote it is otherwise taken back a line at a time,
/// each store waiting. Only a hint, and nothing where the CPU has no such hint.
inline void PrefetchForWrite(const void* address) {
#if TAVO_SSE2 && defined(__GNUC__)
  // In assembly, which needs no target option to name the instruction.
  if (kCanPrefetchForWrite)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
  (void)address;
#endif
}

}  // namespace tavo
