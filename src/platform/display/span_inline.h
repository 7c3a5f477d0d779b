// How the span machinery asks for inlining. Its loops are built from many small functions and
// lambdas that only run fast when they melt into the loop around them, so they are forced
// inline; under the sanitizers, which make every function large, forcing would only make the
// build slow, so they are plain inline functions there.
#pragma once

#if defined(SHOWREEL_SANITIZED)
#define SHOWREEL_INLINE inline
#define SHOWREEL_INLINE_LAMBDA
#else
#define SHOWREEL_INLINE [[gnu::always_inline]] inline
#define SHOWREEL_INLINE_LAMBDA __attribute__((always_inline))
#endif

// The namespace the span machinery of one instruction set lives in: each build has its own, so
// that no inline function of one is shared with the other.
#ifndef SHOWREEL_SPAN_ISA
#define SHOWREEL_SPAN_ISA sse2
#endif
