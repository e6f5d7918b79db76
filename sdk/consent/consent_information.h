#pragma once
// The consent SDK: the consent-information update, the consent status and
// whether ads may be requested, on the answer kept in its own store.
//
// Whether this user must be asked (a region rule), the latency of every
// answer and injected errors are the stand-in's configuration. Every
// completion is reported exactly once, on the main thread, never during
// the call that asked for it.
#include <string>

#include "sdk/consent/consent_store.h"
#include "sdk/consent/consent_types.h"

namespace sdk::consent {

struct ConsentConfig {
  bool required = false;        // the user is where consent must be asked
  double latency_seconds = 0.1; // of every completion
  std::string update_error;     // set: every information update fails with it
  std::string form_error;       // set: every form load fails with it
  std::string store_path;       // the answer's file; empty: nothing persists
};

// The calls that can be made to fail once by a script.
enum class Step { Update, Load, Show };

class ConsentInformation {
public:
  static void Update(const ConsentRequestParameters& parameters, Completion done);
  static ConsentStatus GetConsentStatus();
  static bool CanRequestAds();
  static bool IsConsentFormAvailable();

  static void Configure(ConsentConfig config);
  static const ConsentConfig& config();
  // The next call of that step fails with `message`.
  static void ScriptError(Step step, std::string message);
  // Forgets everything (a new run of the app).
  static void Reset();

  // For ConsentForm.
  static std::optional<FormError> TakeError(Step step);
  static void RecordAnswer(Answer answer);
  static Answer answer();
  static std::uint64_t run();
};

}  // namespace sdk::consent
