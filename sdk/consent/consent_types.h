#pragma once
// Values of the consent SDK: request parameters with their debug settings,
// the consent status and form errors.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk::consent {

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
  sdk::consent::DebugGeography DebugGeography = sdk::consent::DebugGeography::Disabled;
  std::vector<std::string> TestDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool TagForUnderAgeOfConsent = false;
  sdk::consent::ConsentDebugSettings ConsentDebugSettings;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* StatusName(ConsentStatus status);

struct FormError {
  int ErrorCode = 0;
  std::string Message;
};
using Completion = std::function<void(std::optional<FormError>)>;

// What the user answered on a consent form.
enum class Answer { None, Accepted, Declined };

}  // namespace sdk::consent
