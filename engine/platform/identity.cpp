// The build's identity: product name, version, package id and platform,
// fixed when the program is built.
#include "engine/platform/application.h"

namespace engine {

const std::string& Application::ProductName() {
  static const std::string name = CT_PRODUCT_NAME;
  return name;
}

const std::string& Application::Version() {
  static const std::string version = CT_VERSION;
  return version;
}

const std::string& Application::PackageId() {
  static const std::string id = CT_PACKAGE_ID;
  return id;
}

const std::string& Application::PlatformName() {
#if defined(__linux__)
  static const std::string name = "LinuxPlayer";
#elif defined(__APPLE__)
  static const std::string name = "OSXPlayer";
#else
  static const std::string name = "UnknownPlayer";
#endif
  return name;
}

}  // namespace engine
