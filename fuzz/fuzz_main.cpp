// One libFuzzer target; CT_FUZZ_TARGET names its entry point in targets.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct_fuzz::CT_FUZZ_TARGET(data, size);
  return 0;
}
