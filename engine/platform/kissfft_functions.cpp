// kissfft (float), opened at its first use (see optional_libraries.h).
#include <kiss_fftr.h>

#include "engine/platform/forwarding.h"

// kiss_fftr has no fallback value, so its forwarder returns without writing freqdata when the
// library cannot be loaded; the null from kiss_fftr_alloc is the sign to check.
#define CT_KISSFFT_FUNCTIONS(X)                                                                     \
  X(kiss_fftr_cfg, kiss_fftr_alloc, (int nfft, int inverse_fft, void* mem, size_t* lenmem),        \
    (nfft, inverse_fft, mem, lenmem), nullptr)                                                      \
  X(void, kiss_fftr, (kiss_fftr_cfg cfg, const kiss_fft_scalar* timedata, kiss_fft_cpx* freqdata), \
    (cfg, timedata, freqdata), )

#define CT_KISSFFT_ALL(X) CT_KISSFFT_FUNCTIONS(X)
// Must precede the forwarders, which use the Library() and index names it defines.
CT_SHARED_LIBRARY(CT_KISSFFT_ALL, "libkissfft-float.so.131", nullptr, KissFftSharedLibrary)

CT_KISSFFT_FUNCTIONS(CT_FORWARD)
