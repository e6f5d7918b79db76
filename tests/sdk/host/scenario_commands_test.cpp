// The stand-ins' scenario commands: what parses, and the message of what
// does not.
#include <gtest/gtest.h>

#include <string>

#include "engine/host/scenario.h"
#include "sdk/host/sdk_host.h"

namespace {

// One scenario line and the outcome expected of it. The pointers refer to string literals, so they
// stay valid for the whole run.
struct LineCase {
  const char* line;
  const char* error;  // nullptr: it parses
};

class SdkScenarioLines : public ::testing::TestWithParam<LineCase> {};

// Each line is parsed as a whole scenario named t.scn, which is why the expected messages begin
// with "t.scn:1:", the name and the line number.
TEST_P(SdkScenarioLines, ParseOrSayWhatIsWrong) {
  // The commands must be known before parsing, or the lines would fail as unknown ones. This runs
  // again for each case, so registering repeatedly has to be harmless.
  sdk::RegisterSdkScenarioCommands();
  const LineCase& c = GetParam();
  std::string error;
  auto scenario = engine::ParseScenario(c.line, "t.scn", &error);
  if (!c.error) {
    // An assertion rather than an expectation: the lines below dereference the scenario and index
    // its first event.
    ASSERT_TRUE(scenario) << error;
    ASSERT_EQ(scenario->events.size(), 1u);
    EXPECT_EQ(scenario->events[0].kind, engine::ScenarioEvent::Kind::Command);
  } else {
    EXPECT_FALSE(scenario);
    // The whole text is compared, so rewording a message or its usage hint means changing the
    // cases below too.
    EXPECT_EQ(error, c.error);
  }
}

// The first five lines parse, the other nine do not. A wrong word gives the reason and then the
// usage in brackets; "ad next" with nothing after it gives the usage alone, with "at SECONDS" in
// front.
INSTANTIATE_TEST_SUITE_P(
    Lines, SdkScenarioLines,
    ::testing::Values(
        LineCase{"at 1 ad next interstitial fill", nullptr},
        LineCase{"at 1 ad next app-open nofill \"No ad today.\"", nullptr},
        LineCase{"at 1 ad next rewarded fail-open", nullptr},
        LineCase{"at 1 consent accept", nullptr},
        LineCase{"at 1 consent fail update \"Timed out.\"", nullptr},
        LineCase{"at 1 ad next video fill",
                 "t.scn:1: KIND is banner, interstitial, rewarded or app-open, not \"video\" (expected: ad next KIND "
                 "fill|nofill|fail-open [TEXT])"},
        LineCase{"at 1 ad next banner maybe",
                 "t.scn:1: the outcome is fill, nofill or fail-open, not \"maybe\" (expected: ad next KIND "
                 "fill|nofill|fail-open [TEXT])"},
        LineCase{"at 1 ad next banner fill \"text\"",
                 "t.scn:1: a fill takes no text (expected: ad next KIND fill|nofill|fail-open [TEXT])"},
        LineCase{"at 1 ad last banner fill",
                 "t.scn:1: unknown ad command \"last\" (expected: ad next KIND fill|nofill|fail-open [TEXT])"},
        LineCase{"at 1 ad next", "t.scn:1: expected: at SECONDS ad next KIND fill|nofill|fail-open [TEXT]"},
        LineCase{"at 1 consent maybe",
                 "t.scn:1: unknown consent command \"maybe\" (expected: consent accept|decline, or consent fail "
                 "update|load|show TEXT)"},
        LineCase{"at 1 consent fail render oops",
                 "t.scn:1: the step is update, load or show, not \"render\" (expected: consent accept|decline, or "
                 "consent fail update|load|show TEXT)"},
        LineCase{"at 1 consent fail load",
                 "t.scn:1: consent fail takes a step and a text (expected: consent accept|decline, or consent fail "
                 "update|load|show TEXT)"},
        LineCase{"at 1 consent accept now",
                 "t.scn:1: accept and decline take nothing more (expected: consent accept|decline, or consent fail "
                 "update|load|show TEXT)"}));

}  // namespace
