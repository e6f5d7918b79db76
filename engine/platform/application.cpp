// Application: the run's own settings (system language, data folder,
// frame rate, quitting) and the reset of every part. The other parts live
// beside it: identity.cpp, assets_folder.cpp, reachability.cpp,
// address_opener.cpp.
#include "engine/platform/application.h"

#include <utility>

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/platform/system_language.h"

namespace engine {
namespace {

struct RunState {
  std::string system_language;
  std::string persistent_data_path;
  int target_frame_rate = -1;
  bool quit_requested = false;
};

RunState& State() {
  static RunState state;
  return state;
}

const ProcessState kApplicationState{"application info", [] { Application::Reset(); }};

}  // namespace

std::string Application::SystemLanguage() {
  const std::string& language = State().system_language;
  return language.empty() ? SystemLanguageFromLocale() : language;
}

void Application::SetSystemLanguage(std::string language) { State().system_language = std::move(language); }

// Returns a reference to the live setting: a caller that keeps it sees the new text after
// SetPersistentDataPath() or Reset().
const std::string& Application::PersistentDataPath() { return State().persistent_data_path; }

void Application::SetPersistentDataPath(std::string path) { State().persistent_data_path = std::move(path); }

int Application::TargetFrameRate() { return State().target_frame_rate; }

void Application::SetTargetFrameRate(int fps) { State().target_frame_rate = fps; }

void Application::Quit() {
  Log::Trace("quit");
  State().quit_requested = true;
}

bool Application::QuitRequested() { return State().quit_requested; }

void Application::Reset() {
  ResetOpener();
  ResetReachability();
  SetAssetsDir({});
  State() = RunState();
}

}  // namespace engine
