// ProcessState::ResetAll puts back what a run leaves behind in the process:
// each state below is left as a run would leave it, then reset through the
// one list (docs/engine.md, "Process-wide state"; that the list and the
// table agree is checked by the test EngineTables).
#include "engine/base/process_state.h"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/input.h"
#include "engine/core/local_clock.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/i18n/localization.h"
#include "engine/net/web_replay.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"

namespace {

TEST(ProcessState, ResetAllPutsBackWhatARunLeaves) {
  int posted_runs = 0;
  engine::Settings::Current().Declare("left_behind", "1", "a setting of an earlier run");
  engine::Application::SetSystemLanguage("Portuguese");
  engine::Localization::Current().SetLanguage("Spanish");
  engine::MainThread::Post([&posted_runs] { ++posted_runs; });
  engine::Input::PressKey(engine::KeyCode::Escape);
  engine::LocalClock::Set(*engine::LocalClock::ParseIso("2030-05-06 07:08:09"));
  engine::Time::Set(12, 3'000'000'000, 1'000'000);
  engine::WebReplay::Enable(true);

  engine::ProcessState::ResetAll();

  EXPECT_FALSE(engine::Settings::Current().Has("left_behind"));
  EXPECT_NE(engine::Application::SystemLanguage(), "Portuguese");
  EXPECT_EQ(engine::Localization::Current().Language(), "English");
  engine::MainThread::Drain();
  EXPECT_EQ(posted_runs, 0);
  EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
  EXPECT_FALSE(engine::LocalClock::IsAnchored());
  EXPECT_EQ(engine::Time::frameCount(), 0);
  EXPECT_EQ(engine::Time::timeNs(), 0);
  EXPECT_FALSE(engine::WebReplay::enabled());
}

TEST(ProcessState, TheListIsInNameOrderWithEachStateOnce) {
  std::string_view previous;
  for (const engine::ProcessState* state : engine::ProcessState::All()) {
    EXPECT_LT(previous, state->name());
    previous = state->name();
  }
  EXPECT_FALSE(previous.empty());
}

}  // namespace
