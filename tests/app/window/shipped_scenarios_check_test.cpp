// Every scenario the project ships (the demo tour, the screenshot tours,
// the cross-promotion tour against the maker server) played under the
// drawing check, headless on the virtual clock and in a real window under
// an X server of the test's own: no frame that stands by the model's
// version may differ from the model drawn from scratch.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/maker_server.h"
#include "support/x_server.h"

namespace {

namespace fs = std::filesystem;

struct Shipped {
  std::string path;
  bool catalogue;  // played against the maker server's catalogue
};

std::vector<Shipped> ShippedScenarios() {
  const fs::path root = fs::path(CT_TEST_DIR).parent_path();
  std::vector<Shipped> found;
  for (const char* folder : {"assets/scenarios", "tools/screenshots", "tools/screenshots/crosspromo"})
    for (const auto& entry : fs::directory_iterator(root / folder))
      if (entry.path().extension() == ".scn")
        found.push_back({entry.path().string(), std::string(folder).ends_with("crosspromo")});
  return found;
}

class ShippedScenariosCheckTest : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedScenariosCheckTest, DrawsTheModelHeadlessAndInAWindow) {
  const Shipped& s = GetParam();
  testing_support::TempDir dir;
  testing_support::MakerServerOptions o;
  o.state_dir = dir.path() + "/server";
  fs::create_directories(o.state_dir);
  o.icon_size = 64;
  std::unique_ptr<testing_support::MakerServer> server;
  if (s.catalogue) {
    server = std::make_unique<testing_support::MakerServer>(o);
    ASSERT_TRUE(server->ok()) << server->why_not();
  }
  testing_support::XServer x;
  ASSERT_TRUE(x.ok()) << x.why_not();
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "in a window" : "headless");
    const std::string folder = dir.path() + (window ? "/window" : "/headless");
    fs::create_directories(folder);
    std::string env = "env CATTRANSLATOR_CHECK_DRAWING=1";
    if (window)
      env += " DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CATTRANSLATOR_RENDERER=software";
    std::string args = std::string(window ? "--window" : "--headless") + " --script " + s.path;
    if (server) args += " --set crosspromo_server=" + server->https() + " --set ca_file=" + server->ca_file();
    const testing_support::BinaryRun r = testing_support::RunBinary(args, "cd '" + folder + "' && " + env + " ");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("drawing check"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedScenariosCheckTest, ::testing::ValuesIn(ShippedScenarios()),
                         [](const ::testing::TestParamInfo<Shipped>& param) {
                           std::string name = fs::path(param.param.path).stem().string();
                           if (param.param.catalogue) name += "_catalogue";
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
