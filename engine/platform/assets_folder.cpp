// The folder the app's assets are read from.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/platform/application.h"
#include "engine/storage/files.h"

namespace engine {
namespace {

// The folder the host chose; empty: found as AssetsDir says.
std::string& Chosen() {
  static std::string chosen;
  return chosen;
}

}  // namespace

std::string Application::AssetsDir() {
  const std::string& chosen = Chosen();
  if (!chosen.empty()) return chosen;
  if (const char* env = std::getenv("CATTRANSLATOR_ASSETS"); env && env[0] != '\0') return env;
  // An installed binary finds its assets beside it, wherever the package
  // put both (bin/ and share/cattranslator/assets under one prefix).
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path().parent_path() / "share" / "cattranslator" / "assets";
    if (DirectoryExists(beside.string())) return beside.string();
  }
  if (DirectoryExists(CT_SOURCE_ASSETS)) return CT_SOURCE_ASSETS;
  return CT_INSTALL_ASSETS;
}

void Application::SetAssetsDir(std::string path) { Chosen() = std::move(path); }

}  // namespace engine
