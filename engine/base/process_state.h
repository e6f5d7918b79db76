#pragma once
// The list of the process's states: the statics that code reaches without a
// handle (docs/engine.md, "Process-wide state"). Each state names itself
// once, at namespace scope in the file that holds it:
//
//   const ProcessState kSettingsState{"settings", [] { Settings::Reset(); }};
//
// The name is the first words of its row in that table (up to a colon), and
// tools/check_engine_tables.py fails when the list and the table differ, or
// when a static lives in a file no row names.
#include <string_view>
#include <vector>

namespace engine {

class ProcessState {
public:
  using ResetFunction = void (*)();

  // `reset` puts the state back as a fresh process has it. A state nothing
  // resets (a one-time set-up; a list each member leaves by itself) passes
  // nullptr, and its row says why. `file` defaults to the declaring file
  // (__builtin_FILE: the fuzzers' clang has no std::source_location).
  ProcessState(std::string_view name, ResetFunction reset, const char* file = __builtin_FILE());
  ProcessState(const ProcessState&) = delete;
  ProcessState& operator=(const ProcessState&) = delete;

  std::string_view name() const { return name_; }
  // The source file that declared it, as the compiler named it.
  std::string_view file() const { return file_; }
  bool HasReset() const { return reset_ != nullptr; }

  // Every state linked into this program, in name order.
  static std::vector<const ProcessState*> All();
  // Runs every state's reset, in name order: for tests that need a fresh
  // process's state without a new process. The app's own bring-up and
  // take-down keep their order (AppRuntime, sdk::StartSdks, sdk::StopSdks).
  static void ResetAll();

private:
  std::string_view name_;
  std::string_view file_;
  ResetFunction reset_;
};

}  // namespace engine
