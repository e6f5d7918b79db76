#pragma once
// The consent SDK's own store of the user's answer: one small file, apart
// from the app's preferences, replaced atomically. A missing or unreadable
// file means no answer.
#include <string>

#include "sdk/consent/consent_types.h"

namespace sdk::consent {

class ConsentStore {
public:
  explicit ConsentStore(std::string path = {}) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  Answer Read() const;
  // False (with a log line) when the answer could not be written.
  bool Write(Answer answer) const;

private:
  std::string path_;  // empty: nothing persists
};

}  // namespace sdk::consent
