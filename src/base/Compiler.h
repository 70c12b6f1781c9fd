#pragma once
// Compiler specifics, one macro each (the programs are built by GCC and Clang, mingw-w64's GCC among them).

// A function inlined wherever it is called, whatever the compiler's estimate of its cost: for the steps
// taken for every value the export writes, where a call costs more than the step.
#if defined(__GNUC__)
#define KV_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define KV_ALWAYS_INLINE inline
#endif

// The same for a lambda, written after its parameters: [&](int x) KV_ALWAYS_INLINE_LAMBDA { ... }.
#if defined(__GNUC__)
#define KV_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define KV_ALWAYS_INLINE_LAMBDA
#endif
