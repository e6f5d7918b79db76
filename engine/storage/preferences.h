#pragma once
// Static access to the preference store the host installs, for app code.
// With no store installed the getters give their defaults and the setters
// lose their value (one error line until a store is installed again).
// Main thread only, as the store.
#include <string>
#include <string_view>

namespace engine {

class PreferenceStore;

class Preferences {
public:
  // The store is not owned; nullptr uninstalls. Install before the first
  // frame and uninstall before the store is destroyed.
  static void Install(PreferenceStore* store);
  static PreferenceStore* Installed();

  static bool HasKey(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static int GetInt(std::string_view key, int def = 0);
  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
};

}  // namespace engine
