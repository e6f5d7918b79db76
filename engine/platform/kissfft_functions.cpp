// kissfft (float), opened at its first use (see optional_libraries.h).
#include <kiss_fftr.h>

#include "engine/platform/forwarding.h"

#define CT_KISSFFT_FUNCTIONS(X)                                                                     \
  X(kiss_fftr_cfg, kiss_fftr_alloc, (int nfft, int inverse_fft, void* mem, size_t* lenmem),        \
    (nfft, inverse_fft, mem, lenmem), nullptr)                                                      \
  X(void, kiss_fftr, (kiss_fftr_cfg cfg, const kiss_fft_scalar* timedata, kiss_fft_cpx* freqdata), \
    (cfg, timedata, freqdata), )

namespace {

enum Index { CT_KISSFFT_FUNCTIONS(CT_FUNCTION_INDEX) kCount };
constexpr const char* kNames[] = {CT_KISSFFT_FUNCTIONS(CT_FUNCTION_NAME)};
void* kAddresses[kCount] = {};

engine::SharedLibrary& Library() {
  static engine::SharedLibrary& library = *new engine::SharedLibrary("libkissfft-float.so.131", kNames, kAddresses);
  return library;
}

}  // namespace

namespace engine {
SharedLibrary& KissFftSharedLibrary() { return Library(); }
}  // namespace engine

CT_KISSFFT_FUNCTIONS(CT_FORWARD)
