#pragma once
// A consent form: loaded once, shown once, dismissed when the user accepts
// or declines (in the window: the overlay's buttons; in a scenario: the
// "consent" command). Create forms with Load.
#include <functional>
#include <memory>

#include "sdk/consent/consent_types.h"

namespace sdk::consent {

class ConsentFormView;

class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
public:
  ~ConsentForm();
  ConsentForm(const ConsentForm&) = delete;
  ConsentForm& operator=(const ConsentForm&) = delete;

  // Reports once: the form and no error, or no form and the error.
  static void Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);
  // Loads the form and shows it when consent is required; reports once: at
  // once when none is required, otherwise when the form is dismissed.
  static void LoadAndShowConsentFormIfRequired(Completion done);
  // Reports once, when the form is dismissed.
  void Show(Completion done);

  // The form on screen answers as the user would. False: no form is shown.
  static bool AnswerOnScreen(Answer answer);
  static bool IsFormOnScreen();
  static void Reset();

private:
  ConsentForm() = default;
  void Dismiss(Answer answer);

  bool shown_ = false;
  Completion done_;
  std::unique_ptr<ConsentFormView> view_;
};

}  // namespace sdk::consent
