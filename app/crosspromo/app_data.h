#pragma once
// One app of the cross-promotion catalogue. A member the document left out
// (or gave as null) has no value, which only the more-apps panel's
// first-entry test tells apart from an empty text.
#include <optional>
#include <string>

namespace app {

struct AppData {
  std::optional<std::string> icon;        // address of the icon
  std::optional<std::string> iconLocal;   // path of the cached icon
  std::optional<std::string> video;       // address of a promotional video
  std::optional<std::string> videoLocal;  // path of the cached video
  std::optional<std::string> link;        // opened when the user picks the app
  std::optional<std::string> name;        // display name, base of the cache files' names
};

// Whether a member holds a text that is not empty (an entry "has an icon").
inline bool HasText(const std::optional<std::string>& member) { return member && !member->empty(); }

}  // namespace app
