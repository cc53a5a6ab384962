#include "vector_state.h"

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

__attribute__((target("avx"))) void clearUpper() { __builtin_ia32_vzeroupper(); }

bool hasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

}  // namespace

void ClearUpperVectorState()
{
    static const bool avx = hasAvx();
    if (avx)
        clearUpper();
}

#else

void ClearUpperVectorState() {}

#endif
