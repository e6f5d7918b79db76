#pragma once
// A modal message box, for what must be said before or outside the app's
// window (a user who started the app from the desktop menu sees no
// standard error).
#include <cstddef>
#include <string>

namespace engine {

enum class BoxKind { Error, Warning, Information };

// Shows `message` under `title`, wrapped to fit a small screen, and waits
// for the user to close it. False (at once) when there is no display to
// show it on.
bool ShowMessageBox(BoxKind kind, const std::string& title, const std::string& message);
inline bool ShowErrorBox(const std::string& title, const std::string& message) {
  return ShowMessageBox(BoxKind::Error, title, message);
}

// The text broken into lines of at most `columns` characters (UTF-8
// sequences count as one): at spaces where it can, else after a '/' of a
// long path, else anywhere. Existing line breaks stay.
std::string WrapForBox(const std::string& text, std::size_t columns = 60);

}  // namespace engine
