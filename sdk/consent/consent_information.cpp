/*
 * Keeps one process-wide consent state and answers the consent questions from it. An update fixes
 * its error when it is called, but reports later through the dispatcher, where the status is
 * worked out from the configured requirement and the stored answer. A run number ties each waiting
 * update to the state that started it. Reset discards the configuration too, so Configure has to
 * follow it.
 */
#include "sdk/consent/consent_information.h"

#include <map>

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "sdk/common/dispatcher.h"
#include "sdk/consent/consent_form.h"

namespace sdk::consent {
namespace {

using engine::Log;

struct State {
  ConsentConfig config;
  ConsentStatus status = ConsentStatus::Unknown;
  bool updated = false;
  Answer answer = Answer::None;
  std::map<Step, std::vector<std::string>> errors;
  std::uint64_t run = 1;
};

State& S() {
  static State state;
  return state;
}

const engine::ProcessState kConsentState{"consent SDK", [] { ConsentInformation::Reset(); }};

// Obtained means the question was answered, not that the answer was yes: Declined gives Obtained
// as well. CanRequestAds therefore looks at the answer itself.
ConsentStatus StatusFor(const State& s) {
  if (!s.config.required) return ConsentStatus::NotRequired;
  return s.answer == Answer::None ? ConsentStatus::Required : ConsentStatus::Obtained;
}

}  // namespace

const char* StatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown: return "unknown";
    case ConsentStatus::NotRequired: return "not-required";
    case ConsentStatus::Required: return "required";
    case ConsentStatus::Obtained: return "obtained";
  }
  return "?";
}

void ConsentInformation::Update(const ConsentRequestParameters& parameters, Completion done) {
  State& s = S();
  const char* geography = parameters.ConsentDebugSettings.DebugGeography == DebugGeography::EEA      ? "eea"
                          : parameters.ConsentDebugSettings.DebugGeography == DebugGeography::NotEEA ? "not-eea"
                                                                                                      : "disabled";
  Log::Trace(std::string("consent update under-age ") + (parameters.TagForUnderAgeOfConsent ? "yes" : "no") +
             " debug-geography " + geography + " test-devices " +
             std::to_string(parameters.ConsentDebugSettings.TestDeviceHashedIds.size()));
  // A scripted error (code 1) goes before the configured one (code 2) and is taken now, so one
  // scripted while this update waits hits the next update.
  std::optional<FormError> error = TakeError(Step::Update);
  if (!error && !s.config.update_error.empty()) error = FormError{2, s.config.update_error};
  const std::uint64_t run = s.run;
  sdk::Dispatcher::After(s.config.latency_seconds, [run, error, done = std::move(done)] {
    State& st = S();
    // After a Reset the numbers differ, and the old callback ends without touching the new state
    // or calling done.
    if (st.run != run) return;
    if (error) {
      Log::Trace("consent update failed: " + error->Message);
    } else {
      st.updated = true;
      st.status = StatusFor(st);
      Log::Trace(std::string("consent status ") + StatusName(st.status));
    }
    done(error);
  });
}

ConsentStatus ConsentInformation::GetConsentStatus() { return S().status; }

bool ConsentInformation::CanRequestAds() {
  const State& s = S();
  if (s.status == ConsentStatus::NotRequired) return true;
  // An earlier acceptance counts even before this run's update.
  return s.answer == Answer::Accepted;
}

bool ConsentInformation::IsConsentFormAvailable() { return S().updated && S().config.required; }

void ConsentInformation::Configure(ConsentConfig config) {
  State& s = S();
  s.config = std::move(config);
  // The path comes from s.config because the parameter has just been moved from. The status is
  // left alone until an update succeeds.
  s.answer = ConsentStore(s.config.store_path).Read();
}

const ConsentConfig& ConsentInformation::config() { return S().config; }

void ConsentInformation::ScriptError(Step step, std::string message) { S().errors[step].push_back(std::move(message)); }

// Errors leave in the order they were scripted, one per call: two scripted for Load fail the next
// two loads.
std::optional<FormError> ConsentInformation::TakeError(Step step) {
  auto& queue = S().errors[step];
  if (queue.empty()) return std::nullopt;
  FormError error{1, queue.front()};
  queue.erase(queue.begin());
  return error;
}

void ConsentInformation::RecordAnswer(Answer answer) {
  State& s = S();
  s.answer = answer;
  ConsentStore(s.config.store_path).Write(answer);
  // Before a successful update the status stays as it is, though the answer is already kept and
  // written.
  if (s.updated) s.status = StatusFor(s);
}

Answer ConsentInformation::answer() { return S().answer; }
std::uint64_t ConsentInformation::run() { return S().run; }

void ConsentInformation::Reset() {
  State& s = S();
  // Taken before the assignment below, which puts run back to 1. Without it a callback from run 1
  // could match again.
  const std::uint64_t run = s.run + 1;
  s = State{};
  s.run = run;
  ConsentForm::Reset();
}

}  // namespace sdk::consent
