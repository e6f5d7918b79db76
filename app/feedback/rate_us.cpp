/*
 * Drives the rating prompt by switching scene objects on and off, with the chosen star count in
 * userRating linking the steps. StarsButton stores the count, RateSubmit branches on it, and
 * FeedbackBody writes it into the mail that SendFeedback hands to the mail client. The backdrop is
 * shared by both panels, so whichever step ends the flow has to hide it. The "UserRated"
 * preference is written on submit and read back in Start.
 */
#include "app/feedback/rate_us.h"

#include "engine/mail/mail_client.h"
#include "engine/platform/application.h"
#include "engine/storage/preferences.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

using engine::Application;

const std::string kRule(58, '-');
// The confirm button's label once a star was chosen.
constexpr engine::Color kChosenLabel{0.0f, 210.0f / 255.0f, 1.0f, 1.0f};

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  // The scene may leave a reference unset; that object is then skipped.
  if (object) object->SetActive(active);
}

// Shows the object and every object above it: whatever closed its
// container before (the Back key, a close button, nothing having opened
// it yet), it is on screen afterwards.
void ShowOnScreen(const engine::Ref<engine::SceneObject>& object) {
  for (engine::SceneObject* o = object.Get(); o; o = o->parent()) o->SetActive(true);
}

}  // namespace

void RateUs::Start() {
  if (engine::Preferences::HasKey("UserRated")) SetActive(rateButton, false);
}

void RateUs::RatePopup() {
  SetActive(PanelFeedback, false);  // it would cover the rating panel
  ShowOnScreen(PanelRate);
  ShowOnScreen(DarkBG);
}

void RateUs::RateButton() { RatePopup(); }

void RateUs::DoAnimation() {
  if (auto* tween = sceneObject().GetComponent<engine::Tween>()) tween->Restart();
}

void RateUs::StarsButton(int rate) {
  userRating = rate;
  if (acceptButton) {
    auto* button = acceptButton->GetComponent<engine::Button>();
    // Only enables: a rate of 0 leaves the button in the state it had.
    if (button && rate >= 1) button->SetInteractable(true);
    if (auto* label = acceptButton->GetComponentInChildren<engine::Text>(true)) label->SetColor(kChosenLabel);
  }
  for (std::size_t i = 0; i < starButton.size(); ++i) {
    engine::SceneObject* star = starButton[i].Get();
    if (!star) continue;
    // Stars count from index 0, so a rate of 3 lights indexes 0, 1 and 2 and darkens the rest.
    // Only the children are switched; the star object itself stays as it was.
    const bool chosen = static_cast<int>(i) < rate;
    for (const auto& child : star->children()) child->SetActive(chosen);
  }
}

void RateUs::RateSubmit() {
  SetActive(PanelRate, false);
  // Two stars, or none chosen, lead to the feedback panel with the backdrop left up behind it
  // until SendFeedback hides both.
  if (userRating < 3) {
    SetActive(PanelFeedback, true);
  } else {
    SetActive(DarkBG, false);
    Application::OpenURL("market://details?id=" + Application::PackageId());
  }
  // Stored on both paths, so a low rating counts as rated even if no feedback is sent.
  engine::Preferences::SetInt("UserRated", 1);
}

std::string RateUs::FeedbackBody() const {
  std::string message;
  // Without an input field the message stays empty and the mail still carries the app data and
  // stars.
  if (userMessage)
    if (auto* field = userMessage->GetComponent<engine::InputField>()) message = field->text();
  std::string body;
  // The literals are wrapped in std::string because the elements of a braced list in a range-for
  // must all have one type.
  for (const std::string& line :
       {std::string("Hi"), std::string("This is a feedback message sent from your application."), std::string(),
        std::string("Feedback Data:"), kRule, "Application: " + Application::ProductName(),
        "Build Version: " + Application::Version(), "Device Language: " + Application::SystemLanguage(),
        "Platform: " + Application::PlatformName(), "Stars: " + std::to_string(userRating), kRule, std::string(),
        std::string("Feedback Message:"), kRule, message, kRule})
    body += line + "\n";
  return body;
}

void RateUs::SendFeedback() {
  SetActive(PanelFeedback, false);
  SetActive(DarkBG, false);
  engine::MailMessage mail{mailFrom, mailTo, Application::ProductName() + " user feedback", FeedbackBody()};
  engine::SmtpAccount account;
  account.host = mailServer;
  account.port = mailPort;
  account.user = mailFrom;
  account.password = mailFromPassword;
  account.ca_file = caFile;
  // With no client installed the mail is dropped.
  if (engine::MailClient* client = engine::MailClient::Installed())
    client->SendAsync(std::move(account), std::move(mail), "Request Email");
}

// The password is left out on purpose, as it must not show up in a dump; keep it out when adding
// fields.
void RateUs::Reflect(engine::Reflector& r) {
  r.Object("PanelRate", PanelRate);
  r.Object("PanelFeedback", PanelFeedback);
  r.Object("DarkBG", DarkBG);
  r.Object("rateButton", rateButton);
  r.Objects("starButton", starButton);
  r.Object("acceptButton", acceptButton);
  r.Object("userMessage", userMessage);
  r.Value("userRating", [this] { return std::to_string(userRating); });
  r.Value("mailFrom", [this] { return mailFrom; });
  r.Value("mailTo", [this] { return mailTo; });
}

}  // namespace app
