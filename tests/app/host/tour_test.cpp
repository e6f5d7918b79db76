// The demo tour (assets/scenarios/tour.scn), which the app plays when there
// is no display, run by the binary as tools/run.sh runs it: with the maker
// server's catalogue, whose house advertisements come up over the screens
// the tour shows, and with no catalogue at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/maker_server.h"

namespace {

testing_support::BinaryRun PlayTour(const std::string& folder, const std::string& sets) {
  // Relative screenshot names land in the working folder.
  return testing_support::RunBinary("--headless --script " + std::string(CT_SOURCE_ASSETS) + "/scenarios/tour.scn" + sets,
                                    "cd '" + folder + "' && ");
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST(TourTest, EveryStepReachesItsScreenWithOrWithoutTheHouseAdvertisements) {
  testing_support::TempDir dir;
  testing_support::MakerServerOptions o;
  o.state_dir = dir.path() + "/state";
  std::filesystem::create_directories(o.state_dir);
  o.icon_size = 64;
  testing_support::MakerServer server(o);
  ASSERT_TRUE(server.ok()) << server.why_not();

  struct Case {
    std::string name;
    std::string sets;
    bool house_ads;
  } cases[] = {
      {"the maker server's catalogue", " --set crosspromo_server=" + server.https() + " --set ca_file=" + server.ca_file(),
       true},
      {"no catalogue", "", false},  // the sandbox's closed port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.path() + "/" + (c.house_ads ? "with" : "without");
    std::filesystem::create_directories(folder);
    const testing_support::BinaryRun r = PlayTour(folder, c.sets);
    EXPECT_EQ(r.status, 0) << r.out;  // no scenario line failed
    EXPECT_EQ(Has(r.out, "show Crosspromotion.interstitial"), c.house_ads) << r.out;
    // Nothing the tour touches lies under an advertisement, and no tap
    // goes through to one (which would open the maker's store page).
    EXPECT_FALSE(Has(r.out, "(covered by")) << r.out;
    EXPECT_FALSE(Has(r.out, "trace open URL")) << r.out;
    // The steps that need the translator's screen uncovered.
    EXPECT_TRUE(Has(r.out, "trace sound play dogcat")) << r.out;      // the held record button meows
    EXPECT_TRUE(Has(r.out, "trace hide APPManager.popup_msg")) << r.out;  // the cat's message closed
    EXPECT_TRUE(std::filesystem::exists(folder + "/17-reward-offer.png"));
  }
}

}  // namespace
