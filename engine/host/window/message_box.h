#pragma once
// A modal error box, for failures before the app's window exists (a user who
// started the app from the desktop menu sees no standard error).
#include <string>

namespace engine {

// Shows `message` under `title` and waits for the user to close it. False
// (at once) when there is no display to show it on.
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace engine
