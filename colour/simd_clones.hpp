#pragma once
// Marks a hot per-row kernel to be compiled twice, for AVX2 and for the x86-64
// baseline, with the loader picking the one the processor runs. Neither version
// fuses multiplies and adds, so both give the same bits.
// LUMARIX_NO_TARGET_CLONES builds the baseline alone, to compare the two.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(LUMARIX_NO_TARGET_CLONES)
#define LUMARIX_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMARIX_SIMD_CLONES
#endif
