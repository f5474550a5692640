// Which vector instructions the fast kernels may use: SSE2 where the target has it, unless
// TAVO_PORTABLE_KERNELS asks for the portable forms, which every target compiles and a preset
// of their own builds and tests.
#pragma once

#if defined(__SSE2__) && !defined(TAVO_PORTABLE_KERNELS)
#define TAVO_SSE2 1
#include <emmintrin.h>
#else
#define TAVO_SSE2 0
#endif
