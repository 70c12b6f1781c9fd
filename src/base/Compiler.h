#pragma once
// Compiler specifics, one macro each (the programs are built by GCC and Clang, mingw-w64's GCC among them).

// A function inlined wherever it is called, whatever the compiler's estimate of its cost: for the steps
// taken for every value the export writes, where a call costs more than the step.
#if defined(__GNUC__)
#define KV_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define KV_ALWAYS_INLINE inline
#endif

// The same for a lambda, written after its parameters: [&](int x) KV_ALWAYS_INLINE_LAMBDA { ... }. (Clang
// takes no attribute there, and inlines such lambdas by itself.)
#if defined(__GNUC__) && !defined(__clang__)
#define KV_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define KV_ALWAYS_INLINE_LAMBDA
#endif

// A region of a file whose functions are compiled for an instruction set beyond the target's ("ssse3",
// "avx512f,avx512bw"), called only where the processor has it: KV_BEGIN_TARGET("ssse3") after the file's
// includes (an inline function of a header compiled for it could be the copy the linker keeps), KV_END_TARGET
// at its end.
#define KV_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define KV_BEGIN_TARGET(isa) KV_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define KV_END_TARGET KV_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define KV_BEGIN_TARGET(isa) KV_PRAGMA(GCC push_options) KV_PRAGMA(GCC target(isa))
#define KV_END_TARGET KV_PRAGMA(GCC pop_options)
#endif
