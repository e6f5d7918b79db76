// The rating prompt and the feedback mail: the rating panel with its five
// stars and confirm button, the feedback panel with its message field and
// send button, and the dark backdrop behind either, all under one
// container, the coordinator's RateUsPanel. The rating component (RateUs)
// binds to these objects by their field names: PanelRate, PanelFeedback,
// DarkBG, rateButton (the settings row RateButton), starButton (starButton1
// to starButton5), acceptButton and userMessage.
#include "app/app_settings.h"
#include "app/feedback/rate_us.h"
#include "app/scene/localized_text.h"
#include "app/scene/scene_kit.h"
#include "app/shell/bellwick_manager.h"
#include "app/scene/sections.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::World;
using namespace palette;

constexpr int kStars = 5;

// Closing either panel: the container goes and the settings screen under it
// is the screen again, as with the Back key.
void CloseTo(SceneObject* button, SceneObject* container) {
  OnClick(button).AddSetActive(container, false);
  Bind<&BellwickManager::SetAppStates>(button, AppState::Settings);
}

SceneObject* BuildRatePanel(World& world, SceneObject* container) {
  SceneObject* panel = Card(world, container, "PanelRate", Centred(540, 900, 920, 840));
  Passive(Picture(Object(world, panel, "Badge", Centred(460, 110, 130, 130)), "art/icon_star_full_color.png", kWhite));
  Label(world, panel, "Title", Band(196, 84, 60), "Do you like the app?", 58, kText, true);
  Label(world, panel, "Subtitle", Band(282, 60, 60), "Tap a star to rate us", 40, kMuted);

  // Each star shows its empty picture; its child, shown while the star
  // counts as selected, the full one.
  SceneObject* stars = Object(world, panel, "Stars", Centred(460, 440, 800, 150));
  for (int i = 0; i < kStars; ++i) {
    SceneObject* star = IconButton(world, stars, "starButton" + std::to_string(i + 1),
                                  Box(static_cast<float>(i) * 165, 5, 140, 140), "art/icon_star_empty_color.png");
    SceneObject* full = Object(world, star, "Full", Fill());
    Passive(Picture(full, "art/icon_star_full_color.png", kWhite));
    full->SetActive(false);
    Bind<&RateUs::StarsButton>(star, i + 1);
  }

  // Confirming needs a star first; choosing one lights the label up
  // (RateUs::StarsButton).
  SceneObject* accept =
      ButtonObject(world, panel, "acceptButton", Centred(460, 620, 560, 130), "art/button.png", kPurple, "Confirm", 50);
  // Dark on the greyed button until a star lights it up.
  accept->Find("Label")->GetComponent<engine::Text>()->SetColor(kText);
  accept->GetComponent<engine::Button>()->SetInteractable(false);
  Bind<&RateUs::RateSubmit>(accept);

  SceneObject* store = Object(world, panel, "StoreLink", Centred(460, 750, 600, 76));
  store->AddComponent<engine::Button>();
  Label(world, store, "Label", Fill(), "Rate on the store", 40, kOrange, true);
  Bind<&BellwickManager::RateUs>(store);
  Bind<&BellwickManager::SetAppStates>(store, AppState::Settings);

  CloseTo(CloseButton(world, panel), container);
  return panel;
}

SceneObject* BuildFeedbackPanel(World& world, SceneObject* container) {
  SceneObject* panel = Card(world, container, "PanelFeedback", Centred(540, 900, 920, 1080));
  // Clear of the close button in the top-right corner (842 +- 52).
  Label(world, panel, "Title", Band(70, 84, 150), "Send us your feedback", 46, kText, true);
  Label(world, panel, "Subtitle", Band(160, 60, 70), "What can we do better?", 40, kMuted);

  SceneObject* message = Object(world, panel, "userMessage", Box(50, 250, 820, 540));
  AddImage(message, "art/text_field.png", kWhite);
  // The field draws in the style of its Text (whose own string is not
  // drawn); LocalizedText gives it its placeholder.
  AddText(message, "", 42, kText, engine::Text::Align::TopLeft);
  auto* field = message->AddComponent<engine::InputField>();
  field->SetMultiline(true);
  field->character_limit = 2000;
  field->SetPlaceholder("Write your message here...");
  message->AddComponent<LocalizedText>()->source = "Write your message here...";

  SceneObject* send =
      ButtonObject(world, panel, "SendButton", Centred(460, 920, 560, 130), "art/button.png", kOrange, "Send", 50);
  Passive(Picture(Object(world, send, "Icon", {{0, 0.5f}, {0, 0.5f}, {84, 0}, {64, 64}}), "art/icon_send.png", kWhite));
  Bind<&RateUs::SendFeedback>(send);

  CloseTo(CloseButton(world, panel), container);
  return panel;
}

}  // namespace

SceneObject* BuildFeedbackSection(World& world, const SceneParts& parts) {
  SceneObject* container = Object(world, parts.canvas, "RateUsPanel", Fill());
  SceneObject* dark = Dimmer(world, container, "DarkBG");
  SceneObject* rate = BuildRatePanel(world, container);
  SceneObject* feedback = BuildFeedbackPanel(world, container);
  feedback->SetActive(false);
  container->SetActive(false);

  // The rating component's own object: always shown, so that its start
  // (which hides the rate row once the user has rated) runs at launch. It
  // draws nothing; its pop-in animation is what DoAnimation replays.
  SceneObject* host = Object(world, parts.canvas, "RateUs", At(0, 0, 0, 0));
  PopIn(host, 0.8f, 0.3f);
  auto* rate_us = host->AddComponent<RateUs>();
  rate_us->PanelRate = rate;
  rate_us->PanelFeedback = feedback;
  rate_us->DarkBG = dark;
  for (int i = 0; i < kStars; ++i) rate_us->starButton.emplace_back(rate->Find("Stars/starButton" + std::to_string(i + 1)));
  rate_us->acceptButton = rate->Find("acceptButton");
  rate_us->userMessage = feedback->Find("userMessage");
  const MailSettings& mail = parts.values->mail;
  rate_us->mailServer = mail.server;
  rate_us->mailPort = mail.port;
  rate_us->caFile = parts.values->net.ca_file;
  rate_us->mailFrom = mail.from;
  rate_us->mailFromPassword = mail.password;
  rate_us->mailTo = mail.to;

  // The rows of the settings list that open the two panels over it.
  SceneObject* list = parts.settings_content;
  SceneObject* open_rate = SettingsRow(world, list, "RateButton", "art/icon_rate.png", "Rate us", true);
  rate_us->rateButton = open_rate;
  Bind<&BellwickManager::SetAppStates>(open_rate, AppState::RateUs);
  Bind<&RateUs::DoAnimation>(open_rate);
  engine::UiEvent& rate_click = OnClick(open_rate);
  rate_click.AddSetActive(container, true);
  rate_click.AddSetActive(dark, true);
  rate_click.AddSetActive(feedback, false);
  rate_click.AddSetActive(rate, true);

  SceneObject* open_feedback = SettingsRow(world, list, "FeedbackButton", "art/icon_send.png", "Send feedback", true);
  Bind<&BellwickManager::SetAppStates>(open_feedback, AppState::RateUs);
  Bind<&RateUs::DoAnimation>(open_feedback);
  engine::UiEvent& feedback_click = OnClick(open_feedback);
  feedback_click.AddSetActive(container, true);
  feedback_click.AddSetActive(dark, true);
  feedback_click.AddSetActive(rate, false);
  feedback_click.AddSetActive(feedback, true);
  return container;
}

}  // namespace app::scene
