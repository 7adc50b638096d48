#pragma once
// Which vector instructions the scans may use: asked of the processor once per process, so
// that the byte search, the line scan and the marker search always take the same paths.

#include <cstdlib>

namespace zarv {

struct CpuFeatures {
    bool avx2 = false;  // 32-byte compares
    bool bmi = false;   // the bit tricks of the AVX2 line scan
};

namespace cpu_features {

inline CpuFeatures detect()
{
    CpuFeatures f;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before libgcc's own constructor
    // ZARV_NO_AVX2 forces the 16-byte paths, so that they are tested and measured on any machine.
    if (std::getenv("ZARV_NO_AVX2"))
        return f;
    f.avx2 = __builtin_cpu_supports("avx2");
    f.bmi = __builtin_cpu_supports("bmi");
#endif
    return f;
}

} // namespace cpu_features

// Decided at the first call; callers in hot loops keep the answer rather than ask each time.
inline const CpuFeatures &cpuFeatures()
{
    static const CpuFeatures features = cpu_features::detect();
    return features;
}

} // namespace zarv
