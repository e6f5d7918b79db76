/*
 * Keeps the current frame's pressed keys in one shared set, where a repeated press counts once
 * until ClearFrame.
 */
#include "engine/core/input.h"

namespace engine {
namespace {
std::set<KeyCode>& KeysDown() {
  static std::set<KeyCode> keys;
  return keys;
}
}  // namespace

bool Input::GetKeyDown(KeyCode key) { return KeysDown().contains(key); }
void Input::PressKey(KeyCode key) { KeysDown().insert(key); }
void Input::ClearFrame() { KeysDown().clear(); }

}  // namespace engine
