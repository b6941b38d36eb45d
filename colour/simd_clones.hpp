#pragma once
// Two ways the kernels use AVX2 and AVX-512, each with the x86-64 baseline
// beside it:
// - LUMARIX_SIMD_CLONES marks a plain C++ kernel to be compiled three times,
//   for AVX-512, AVX2 and the baseline, with the loader picking the widest the
//   processor runs (the transfer, grain and structure loops).
// - LUMARIX_AVX2 marks the AVX2 form of a kernel, written with intrinsics or a
//   plain loop shared with its baseline form, called only when avx2_kernels()
//   says so; it does its baseline form's operations in the same order, lane by
//   lane. LUMARIX_AVX512 marks an AVX-512 form the same way, called first when
//   avx512_kernels() says so. Every form has a name of its own in
//   lumarix::kernels, declared in a small header beside the module, so that the
//   tests run them all in one binary and compare them bit for bit.
// None fuses multiplies and adds, so every form gives the same bits.
//
// LUMARIX_NO_TARGET_CLONES builds the baseline alone, to compare the two. The
// sanitizers get the baseline clones, as their runtimes are not ready when the
// loader resolves clones; the LUMARIX_AVX2 kernels are chosen later, at their
// first call, and run under the sanitizers too.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(LUMARIX_NO_TARGET_CLONES)
#define LUMARIX_HAVE_AVX2_KERNELS 1
#define LUMARIX_AVX2 __attribute__((target("avx2")))
#define LUMARIX_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512dq")))
#else
#define LUMARIX_HAVE_AVX2_KERNELS 0
#endif

#if LUMARIX_HAVE_AVX2_KERNELS && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define LUMARIX_HAVE_SIMD_CLONES 1
#define LUMARIX_SIMD_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define LUMARIX_HAVE_SIMD_CLONES 0
#define LUMARIX_SIMD_CLONES
#endif

namespace lumarix {

// Whether this processor runs the AVX2 kernels (never, in a baseline build).
inline bool avx2_kernels() {
#if LUMARIX_HAVE_AVX2_KERNELS
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

// Whether this processor runs the AVX-512 kernels (never, in a baseline build).
inline bool avx512_kernels() {
#if LUMARIX_HAVE_AVX2_KERNELS
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return supported;
#else
    return false;
#endif
}

}  // namespace lumarix
