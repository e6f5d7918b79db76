#include "engine/base/process_state.h"

#include <algorithm>

namespace engine {

namespace {
// Made on the first registration, so it is there for states registered while
// the program's statics are set up, in whatever order.
std::vector<const ProcessState*>& Registered() {
  static std::vector<const ProcessState*> states;
  return states;
}
}  // namespace

ProcessState::ProcessState(std::string_view name, ResetFunction reset, const char* file)
    : name_(name), file_(file), reset_(reset) {
  Registered().push_back(this);
}

std::vector<const ProcessState*> ProcessState::All() {
  std::vector<const ProcessState*> states = Registered();
  std::sort(states.begin(), states.end(),
            [](const ProcessState* a, const ProcessState* b) { return a->name() < b->name(); });
  return states;
}

void ProcessState::ResetAll() {
  for (const ProcessState* state : All())
    if (state->reset_) state->reset_();
}

}  // namespace engine
