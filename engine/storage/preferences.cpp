/*
 * Forwards static preference calls to one shared store pointer. Reads use the pointer directly and
 * fall back to the caller's default without logging, while writes go through WriteTarget, which
 * logs the first one that finds no store. Install swaps the pointer and rearms that message.
 */
#include "engine/storage/preferences.h"

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/storage/preference_store.h"

namespace engine {
namespace {

struct PreferencesState {
  PreferenceStore* store = nullptr;
  bool reported_missing = false;
};

// The function-local static is built on first use, so a call made while other globals are still
// being constructed finds a valid state.
PreferencesState& Prefs() {
  static PreferencesState state;
  return state;
}

const ProcessState kPreferencesState{"data folder, preference store", [] { Preferences::Install(nullptr); }};

// The store to write to, or nullptr after reporting (once) that there is none.
PreferenceStore* WriteTarget() {
  PreferencesState& state = Prefs();
  if (!state.store && !state.reported_missing) {
    state.reported_missing = true;
    Log::Error("no preference store installed: preference writes are lost");
  }
  return state.store;
}

}  // namespace

void Preferences::Install(PreferenceStore* store) {
  Prefs().store = store;
  // Cleared for nullptr too: after Install(nullptr), two SetInt calls log one error, and a later
  // Install(nullptr) allows one more.
  Prefs().reported_missing = false;
}

PreferenceStore* Preferences::Installed() { return Prefs().store; }

bool Preferences::HasKey(std::string_view key) {
  PreferenceStore* store = Prefs().store;
  return store && store->HasKey(key);
}

std::string Preferences::GetString(std::string_view key, std::string_view def) {
  PreferenceStore* store = Prefs().store;
  return store ? store->GetString(key, def) : std::string(def);
}

int Preferences::GetInt(std::string_view key, int def) {
  PreferenceStore* store = Prefs().store;
  return store ? store->GetInt(key, def) : def;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  // The store's bool result is dropped, so callers of this class learn of a failed write only
  // through the store's own log line and listener.
  if (PreferenceStore* store = WriteTarget()) store->SetString(key, value);
}

void Preferences::SetInt(std::string_view key, int value) {
  if (PreferenceStore* store = WriteTarget()) store->SetInt(key, value);
}

void Preferences::DeleteKey(std::string_view key) {
  if (PreferenceStore* store = WriteTarget()) store->DeleteKey(key);
}

void Preferences::DeleteAll() {
  if (PreferenceStore* store = WriteTarget()) store->DeleteAll();
}

}  // namespace engine
