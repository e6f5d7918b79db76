/*
 * Keeps the answer as one word in a JSON file; reading falls back to Answer::None instead of
 * reporting an error.
 */
#include "sdk/consent/consent_store.h"

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace sdk::consent {

Answer ConsentStore::Read() const {
  if (path_.empty()) return Answer::None;
  std::string text;
  if (!engine::ReadFile(path_, text)) return Answer::None;
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    // Valid JSON of the wrong shape gives None silently; broken JSON or an unknown word reaches
    // the warning below.
    if (!doc.is_object()) return Answer::None;
    const auto it = doc.find("answer");
    if (it == doc.end() || !it->is_string()) return Answer::None;
    const std::string answer = it->get<std::string>();
    if (answer == "accepted") return Answer::Accepted;
    if (answer == "declined") return Answer::Declined;
  } catch (const nlohmann::json::exception&) {
  }
  engine::Log::Warning("consent: ignoring the unreadable answer file " + path_);
  return Answer::None;
}

bool ConsentStore::Write(Answer answer) const {
  // Nothing to save counts as success, so no warning is logged.
  if (path_.empty()) return true;
  nlohmann::ordered_json doc;
  // "none" is not a word Read knows: it comes back as None, with the warning.
  doc["answer"] = answer == Answer::Accepted ? "accepted" : answer == Answer::Declined ? "declined" : "none";
  std::string error;
  if (!engine::WriteFileAtomic(path_, doc.dump(4) + "\n", &error)) {
    engine::Log::Warning("consent: the answer was not saved: " + error);
    return false;
  }
  return true;
}

}  // namespace sdk::consent
