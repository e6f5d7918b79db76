/*
 * Forwards static preference calls to one installed PreferenceStore, kept as a plain pointer in
 * process-wide state. Without a store, reads give the caller's default and writes are dropped,
 * with one error logged for the first of them. Install has to come before the first write that
 * matters, and the store must stay alive until another, or nullptr, is installed.
 */
#include "engine/storage/player_prefs.h"

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/storage/preference_store.h"

namespace engine {
namespace {

struct PlayerPrefsState {
  PreferenceStore* store = nullptr;
  bool reported_missing = false;
};

// A local static is built on first use, so this also works when called during the start-up of
// other static objects.
PlayerPrefsState& Prefs() {
  static PlayerPrefsState state;
  return state;
}

// The callback returns the state above to its initial values: no store, nothing reported.
const ProcessState kPreferencesState{"data folder, preference store", [] { PlayerPrefs::Install(nullptr); }};

// The store to write to, or nullptr after reporting (once) that there is none.
PreferenceStore* WriteTarget() {
  PlayerPrefsState& state = Prefs();
  if (!state.store && !state.reported_missing) {
    state.reported_missing = true;
    Log::Error("no preference store installed: preference writes are lost");
  }
  return state.store;
}

}  // namespace

void PlayerPrefs::Install(PreferenceStore* store) {
  Prefs().store = store;
  // Lets a missing store be reported anew after each Install, including Install(nullptr).
  Prefs().reported_missing = false;
}

PreferenceStore* PlayerPrefs::Installed() { return Prefs().store; }

bool PlayerPrefs::HasKey(std::string_view key) {
  PreferenceStore* store = Prefs().store;
  return store && store->HasKey(key);
}

// The default is copied into the returned string, so the result does not depend on the caller's
// view.
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
  PreferenceStore* store = Prefs().store;
  return store ? store->GetString(key, def) : std::string(def);
}

int PlayerPrefs::GetInt(std::string_view key, int def) {
  PreferenceStore* store = Prefs().store;
  return store ? store->GetInt(key, def) : def;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  if (PreferenceStore* store = WriteTarget()) store->SetString(key, value);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
  if (PreferenceStore* store = WriteTarget()) store->SetInt(key, value);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  if (PreferenceStore* store = WriteTarget()) store->DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
  if (PreferenceStore* store = WriteTarget()) store->DeleteAll();
}

}  // namespace engine
