#pragma once
// Where the window opens: the size and position it had when it last
// closed, kept in a small file of the XDG state folder, or a first size
// that fits the screen. Plain logic: the window host asks SDL for the
// screens and applies the result.
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Window coordinates (as the system places windows; points on high-density
// screens).
struct WindowBox {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const WindowBox&) const = default;
};

struct WindowPlace {
  WindowBox box;
  bool centred = false;  // x and y unused: centre it on screen `display`
  int display = 0;
};

// The least a window must show of itself on a screen (in both directions)
// for its remembered position to count as on that screen.
inline constexpr int kMinimumOnScreen = 64;
// Portrait, the canvas' proportions.
inline constexpr double kWindowAspect = 1080.0 / 1920.0;
// Of the usable height of the screen the window first opens on.
inline constexpr double kFirstHeightShare = 0.8;

// The first size on a screen with usable area `usable`: 80 % of its
// height, 9 : 16, narrowed to the usable width if need be.
WindowBox FirstWindowSize(const WindowBox& usable);

// `saved`: the last run's box, if any; `usable`: the usable area of each
// current screen; `preferred`: the screen to open on without a usable
// saved position. A saved position off every screen is ignored (the window
// is centred with the saved size); a saved size larger than the usable area
// of its screen is shrunk to it, keeping the proportions.
WindowPlace ChooseWindowPlace(const std::optional<WindowBox>& saved, const std::vector<WindowBox>& usable,
                              int preferred);

// "$XDG_STATE_HOME/cattranslator/window.json"; empty without a home folder.
std::string DefaultWindowStateFile();
// nullopt when the file is missing or not a saved box (a broken file is
// logged as a warning and ignored).
std::optional<WindowBox> LoadWindowBox(const std::string& path);
// Creates the folder; replaces the file atomically.
bool SaveWindowBox(const std::string& path, const WindowBox& box, std::string* error = nullptr);

}  // namespace engine
