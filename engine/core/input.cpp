/*
 * Keeps the pressed keys in one process-wide set, so a key pressed twice before ClearFrame counts
 * once and stays down until then.
 */
#include "engine/core/input.h"

#include "engine/base/process_state.h"

namespace engine {
namespace {
std::set<KeyCode>& KeysDown() {
  static std::set<KeyCode> keys;
  return keys;
}

const ProcessState kKeyState{"key state", [] { Input::ClearFrame(); }};
}  // namespace

bool Input::GetKeyDown(KeyCode key) { return KeysDown().contains(key); }
void Input::PressKey(KeyCode key) { KeysDown().insert(key); }
void Input::ClearFrame() { KeysDown().clear(); }

}  // namespace engine
