#pragma once
// Keys that went down in the current frame. The host fills it during the
// frame's input step; it clears at the end of the frame.
#include <set>

namespace engine {

enum class KeyCode { Escape, Return, Backspace, Space };

class Input {
public:
  static bool GetKeyDown(KeyCode key);
  // For hosts.
  static void PressKey(KeyCode key);
  static void ClearFrame();
};

}  // namespace engine
