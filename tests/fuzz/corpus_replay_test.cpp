// Every committed fuzzing input (seed corpora and the inputs that once broke
// a target) goes through its target in every test run, so a fault the
// fuzzer found stays mended without clang in the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

class CorpusReplayTest : public ::testing::TestWithParam<ct_fuzz::NamedTarget> {};

TEST_P(CorpusReplayTest, EveryCommittedInputPassesItsTarget) {
  const fs::path root = fs::path(CT_TEST_DIR).parent_path() / "fuzz";
  std::size_t inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = root / folder / GetParam().name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0u) << "no seed corpus for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplayTest, ::testing::ValuesIn(ct_fuzz::Targets()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
