// Prints the program's list of process-wide states, one a line:
//   NAME<TAB>FILE<TAB>reset|no reset
// for tools/check_engine_tables.py, which compares it with docs/engine.md.
// It links every file of the engine, the SDKs and the app, so every state
// registered anywhere is in its list. It runs every reset twice first: each
// must work in a fresh process, with nothing brought up.
#include <cstdio>
#include <string>

#include "engine/base/process_state.h"

int main() {
  engine::ProcessState::ResetAll();
  engine::ProcessState::ResetAll();
  for (const engine::ProcessState* state : engine::ProcessState::All())
    std::printf("%s\t%s\t%s\n", std::string(state->name()).c_str(), std::string(state->file()).c_str(),
                state->HasReset() ? "reset" : "no reset");
  return 0;
}
