#pragma once
// One app of the cross-promotion catalogue.
#include <string>

namespace app {

struct AppData {
  std::string icon;
  std::string iconLocal;
  std::string video;
  std::string videoLocal;
  std::string link;
  std::string name;
};

}  // namespace app
