/*
 * Loads, shows and dismisses consent forms, with at most one on screen. Load settles its result at
 * once and reports it after the configured latency; Show puts the form in OnScreen and builds its
 * view; a button press or AnswerOnScreen then leads to Dismiss, which records the answer and posts
 * the completion. Completions are tied to the run in which they were queued and are dropped if
 * ConsentInformation::run() has changed since.
 */
#include "sdk/consent/consent_form.h"

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "sdk/common/dispatcher.h"
#include "sdk/consent/consent_form_view.h"
#include "sdk/consent/consent_information.h"

namespace sdk::consent {
namespace {

using engine::Log;

// Holds a strong reference, so a shown form lives on even if its caller has let go of it, as
// LoadAndShowConsentFormIfRequired does.
std::shared_ptr<ConsentForm>& OnScreen() {
  static std::shared_ptr<ConsentForm> form;
  return form;
}

const engine::ProcessState kConsentFormState{"the consent form on screen", [] { ConsentForm::Reset(); }};

// Runs f after the configured latency unless the app's run ended.
void Later(std::function<void()> f) {
  const std::uint64_t run = ConsentInformation::run();
  sdk::Dispatcher::After(ConsentInformation::config().latency_seconds, [run, f = std::move(f)] {
    if (ConsentInformation::run() == run) f();
  });
}

void PostNow(std::function<void()> f) {
  const std::uint64_t run = ConsentInformation::run();
  sdk::Dispatcher::Post([run, f = std::move(f)] {
    if (ConsentInformation::run() == run) f();
  });
}

}  // namespace

// Defined here because destroying the unique_ptr needs the complete ConsentFormView, which the
// header only declares.
ConsentForm::~ConsentForm() = default;

void ConsentForm::Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
  Log::Trace("consent form load");
  // The first error found wins: one from TakeError, then the configured form_error, then a missing
  // form. All are judged at the call, so a change during the latency does not alter the result.
  std::optional<FormError> error = ConsentInformation::TakeError(Step::Load);
  if (!error && !ConsentInformation::config().form_error.empty())
    error = FormError{1, ConsentInformation::config().form_error};
  if (!error && !ConsentInformation::IsConsentFormAvailable()) error = FormError{3, "No consent form is available."};
  Later([error, done = std::move(done)] {
    if (error) {
      Log::Trace("consent form load failed: " + error->Message);
      done(nullptr, error);
      return;
    }
    Log::Trace("consent form loaded");
    done(std::shared_ptr<ConsentForm>(new ConsentForm()), std::nullopt);
  });
}

void ConsentForm::LoadAndShowConsentFormIfRequired(Completion done) {
  Log::Trace("consent load-and-show-if-required");
  if (ConsentInformation::GetConsentStatus() != ConsentStatus::Required) {
    Later([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  Load([done = std::move(done)](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
    if (!form) {
      done(error);
      return;
    }
    form->Show(done);
  });
}

void ConsentForm::Show(Completion done) {
  Log::Trace("consent form show");
  std::optional<FormError> error = ConsentInformation::TakeError(Step::Show);
  // Tested before OnScreen, so showing the same form twice reports this error even while it is
  // still up. A form refused only because another one is on screen keeps shown_ false and can be
  // shown later.
  if (!error && shown_) error = FormError{4, "This consent form has already been shown."};
  if (!error && OnScreen()) error = FormError{4, "A consent form is already on screen."};
  if (error) {
    Log::Trace("consent form show failed: " + error->Message);
    PostNow([error, done = std::move(done)] { done(error); });
    return;
  }
  shown_ = true;
  done_ = std::move(done);
  OnScreen() = shared_from_this();
  // The button callbacks hold the form weakly: the form owns the view, and strong references would
  // let the buttons keep their own form alive.
  std::weak_ptr<ConsentForm> weak = weak_from_this();
  // Built even when world() is null: view_ then marks the form as showing, and AnswerOnScreen can
  // still dismiss it.
  view_ = std::make_unique<ConsentFormView>(
      sdk::Dispatcher::world(),
      [weak] {
        if (auto self = weak.lock()) self->Dismiss(Answer::Accepted);
      },
      [weak] {
        if (auto self = weak.lock()) self->Dismiss(Answer::Declined);
      });
}

void ConsentForm::Dismiss(Answer answer) {
  // view_ doubles as the "showing" flag, so a second answer, such as both buttons pressed in one
  // frame, is neither recorded nor reported.
  if (!view_) return;
  Log::Trace(std::string("consent form answer ") + (answer == Answer::Accepted ? "accepted" : "declined"));
  // Recorded before the completion is posted, so the app's callback runs after the answer is in
  // place.
  ConsentInformation::RecordAnswer(answer);
  // Keeps the form alive through the release of OnScreen below; done_ is still read after it.
  auto self = shared_from_this();
  view_.reset();
  if (OnScreen() == self) OnScreen().reset();
  Completion done = std::move(done_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  done_ = nullptr;
  PostNow([done = std::move(done)] {
    Log::Trace("consent form dismissed");
    if (done) done(std::nullopt);
  });
}

bool ConsentForm::AnswerOnScreen(Answer answer) {
  if (auto form = OnScreen()) {
    form->Dismiss(answer);
    return true;
  }
  return false;
}

bool ConsentForm::IsFormOnScreen() { return OnScreen() != nullptr; }

void ConsentForm::Reset() {
  // The view is dropped by hand because the app may still hold the form, and clearing OnScreen
  // alone would then leave it drawn. The pending completion is not called.
  if (auto form = OnScreen()) form->view_.reset();
  OnScreen().reset();
}

}  // namespace sdk::consent
