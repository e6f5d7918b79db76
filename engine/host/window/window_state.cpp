/*
 * Decides where a window opens and keeps its box between runs as a small JSON object. Loading
 * gives nothing for a missing or malformed file, and the chooser then falls back to a first size;
 * a good box is tried against the screens in order, then kept, shrunk or centred. Choosing is
 * arithmetic on the boxes passed in, while loading and saving do the file work.
 */
#include "engine/host/window/window_state.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace engine {
namespace {

// Bounds each loaded value to 32768 either way, so a sum such as x + w stays far inside an int.
constexpr int kLargestSide = 1 << 15;

// Length shared by two spans, 0 when they are apart. A window at 1900, 500 wide, on a screen from
// 0 to 1920 shares 20.
int Overlap(int a, int a_len, int b, int b_len) {
  const long lo = std::max<long>(a, b), hi = std::min<long>(static_cast<long>(a) + a_len, static_cast<long>(b) + b_len);
  return static_cast<int>(std::max(0L, hi - lo));
}

WindowBox Shrunk(WindowBox box, const WindowBox& usable) {
  if (box.w <= usable.w && box.h <= usable.h) return box;
  // The tighter ratio scales both sides: 2000 x 1000 in a 1000 x 800 area gives k = 0.5 and a box
  // of 1000 x 500.
  const double k = std::min(static_cast<double>(usable.w) / box.w, static_cast<double>(usable.h) / box.h);
  box.w = std::clamp(static_cast<int>(std::lround(box.w * k)), 1, usable.w);
  box.h = std::clamp(static_cast<int>(std::lround(box.h * k)), 1, usable.h);
  return box;
}

}  // namespace

WindowBox FirstWindowSize(const WindowBox& usable) {
  // A usable area of 1920 x 1000 gives 800 high and 450 wide.
  int h = std::max(1, static_cast<int>(std::lround(usable.h * kFirstHeightShare)));
  int w = std::max(1, static_cast<int>(std::lround(h * kWindowAspect)));
  // On a narrow screen the width leads instead: a usable 360 x 1000 gives 360 x 640.
  if (usable.w > 0 && w > usable.w) {
    w = usable.w;
    h = std::max(1, static_cast<int>(std::lround(w / kWindowAspect)));
  }
  return {0, 0, w, h};
}

WindowPlace ChooseWindowPlace(const std::optional<WindowBox>& saved, const std::vector<WindowBox>& usable,
                              int preferred) {
  WindowPlace place;
  if (usable.empty()) {
    // No screen to measure: the size of a phone-like window.
    place.box = saved && saved->w > 0 && saved->h > 0 ? *saved : WindowBox{0, 0, 540, 960};
    place.centred = !saved;
    return place;
  }
  place.display = preferred >= 0 && preferred < static_cast<int>(usable.size()) ? preferred : 0;
  const bool sane = saved && saved->w > 0 && saved->h > 0 && saved->w <= kLargestSide && saved->h <= kLargestSide;
  if (!sane) {
    place.box = FirstWindowSize(usable[static_cast<std::size_t>(place.display)]);
    place.centred = true;
    return place;
  }
  for (std::size_t i = 0; i < usable.size(); ++i) {
    const WindowBox& u = usable[i];
    // Both directions must show enough, and the first screen that passes wins, even if a later one
    // shows more. A window smaller than the minimum has to show its whole side.
    if (Overlap(saved->x, saved->w, u.x, u.w) >= std::min(kMinimumOnScreen, saved->w) &&
        Overlap(saved->y, saved->h, u.y, u.h) >= std::min(kMinimumOnScreen, saved->h)) {
      place.display = static_cast<int>(i);
      place.box = Shrunk(*saved, u);
      if (place.box.w != saved->w || place.box.h != saved->h) {
        // A window that had to shrink goes wholly onto the screen.
        place.box.x = std::clamp(place.box.x, u.x, std::max(u.x, u.x + u.w - place.box.w));
        place.box.y = std::clamp(place.box.y, u.y, std::max(u.y, u.y + u.h - place.box.h));
      }
      return place;
    }
  }
  // On no screen: the saved size is kept as far as it fits the preferred screen, and the position
  // left in the box goes unused because the window is centred.
  place.box = Shrunk(*saved, usable[static_cast<std::size_t>(place.display)]);
  place.centred = true;
  return place;
}

std::string DefaultWindowStateFile() {
  const std::string state = XdgDir(XdgKind::State);
  return state.empty() ? std::string() : state + "/cattranslator/window.json";
}

std::optional<WindowBox> LoadWindowBox(const std::string& path) {
  if (path.empty() || !FileExists(path)) return std::nullopt;
  std::string text, error;
  if (!ReadFile(path, text, &error)) {
    Log::Warning("window: " + error + "; the window opens at its first size");
    return std::nullopt;
  }
  // Parse errors and the throws below end in the one handler, so a bad file costs a warning and
  // not the start.
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (!doc.is_object()) throw std::runtime_error("not an object");
    WindowBox box;
    // The two arrays run in parallel; their order ties each key to its field.
    int* fields[] = {&box.x, &box.y, &box.w, &box.h};
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
      const auto it = doc.find(names[i]);
      if (it == doc.end() || !it->is_number_integer()) throw std::runtime_error(std::string("no whole number ") + names[i]);
      // Read wide, so the range is checked before the value is narrowed to int.
      const auto v = it->get<long long>();
      if (v < -kLargestSide || v > kLargestSide) throw std::runtime_error(std::string(names[i]) + " out of range");
      *fields[i] = static_cast<int>(v);
    }
    // Negative positions are fine, as a screen may lie left of or above the origin; sizes must be
    // positive.
    if (box.w <= 0 || box.h <= 0) throw std::runtime_error("an empty size");
    return box;
  } catch (const std::exception& e) {
    Log::Warning("window: " + path + " is not a saved window (" + e.what() + "); the window opens at its first size");
    return std::nullopt;
  }
}

bool SaveWindowBox(const std::string& path, const WindowBox& box, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no place for the window's state";
    return false;
  }
  // Keys keep the order of insertion, so equal boxes give equal text, which the comparison with
  // the kept file relies on.
  nlohmann::ordered_json doc;
  doc["x"] = box.x;
  doc["y"] = box.y;
  doc["width"] = box.w;
  doc["height"] = box.h;
  const std::string text = doc.dump(4) + "\n";
  // A window closed where it opened leaves the file as it is: no write and
  // no waits for the disk on the way out.
  std::string kept;
  // A failed read, as on the first run, falls through to the write.
  if (ReadFile(path, kept, nullptr, text.size() + 1) && kept == text) return true;
  // A bare file name has no parent, hence no folder to create.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty() && !CreateDirectories(folder, error)) return false;
  return WriteFileAtomic(path, text, error);
}

}  // namespace engine
