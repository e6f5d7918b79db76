/*
 * Assembles the app's whole object tree in one pass, from the two coordinators down to the toasts.
 * The small builders each make one layer and return its root, and BuildMainScene runs them in
 * order, since a layer added later to the canvas lies over the earlier ones. SceneParts carries
 * the shared parents between the section builders; its settings entries stay null until
 * BuildSettings has run. Buttons that open a panel are often made before that panel exists, so
 * they are returned and bound once it does. At the end the panel roots go into the coordinator's
 * fields, still before EndLoad.
 */
#include "app/scene/main_scene.h"

#include "app/ads/admob_manager.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/loading.h"
#include "app/shell/panel_settings.h"
#include "app/shell/pop_message.h"
#include "engine/platform/application.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::World;
using namespace palette;

// The title bar over both tabs: the more-games switch, the app's name and
// the settings button.
SceneObject* BuildHeader(World& world, SceneObject* screen) {
  // The circle spans x 34 to 158 (96 - 62 to 96 + 62), and its twin on the right 922 to 1046. The
  // house interstitial places its close control by these spans, so a change here has to be checked
  // against it.
  SceneObject* more =
      RoundButton(world, screen, "MoreGamesButton", Centred(96, 118, 124, 124), "art/icon_more_games.png", 84);
  Bind<&BellwickManager::MoreGamesButtonSwitch>(more);

  // 700 wide around x 540, so from 190 to 890: 32 units clear of the button on either side,
  // whatever the length of the name.
  SceneObject* title = Object(world, screen, "Title", Centred(540, 118, 700, 120));
  AddText(title, engine::Application::ProductName(), 76, kWhite, engine::Text::Align::Center, true);

  // Returned without a click action: the settings layer it opens is not built yet, so
  // BuildMainScene binds it later.
  return RoundButton(world, screen, "SettingsButton", Centred(984, 118, 124, 124), "art/icon_settings.png", 84);
}

// The settings screen: a dimmed layer with a tall card; the card's header
// shows the app's icon and name, its list scrolls.
SceneObject* BuildSettings(World& world, SceneObject* canvas, SceneObject*& list) {
  // The dimmed layer is the root that is returned, shown and hidden; the card and all its content
  // go with it.
  SceneObject* settings = Dimmer(world, canvas, "SettingsMenu");
  SceneObject* panel = Card(world, settings, "Panel", At(0.5f, 0.5f, 960, 1500), "art/panel_large.png", kCream);

  // The icon and title below start empty and are handed to PanelSettings through its fields, which
  // must therefore be set before the load ends.
  SceneObject* head = Object(world, panel, "Header", Band(40, 150, 40));
  auto* header = head->AddComponent<PanelSettings>();
  SceneObject* icon = Object(world, head, "icon", {{0, 0.5f}, {0, 0.5f}, {70, 0}, {130, 130}});
  Picture(icon, "", kWhite);
  // In the 880-wide header this covers x 200 to 760, which is 240 to 800 on the card. That leaves
  // it clear of the icon on the left and of the close button, which starts at 830.
  SceneObject* title = Object(world, head, "title", {{0, 0}, {1, 1}, {40, 0}, {-320, 0}});
  AddText(title, "", 60, kText, engine::Text::Align::Center, true);
  header->title = title;
  header->icon = icon;
  Passive(AddImage(Object(world, panel, "Rule", Band(212, 4, 70)), "", Color{kLilac.r, kLilac.g, kLilac.b, 0.8f}));

  // On the 1500-high card the view is 1210 high and centred at 850, so it runs from 245 to 1455:
  // just under the rule at 212 and short of the card's lower edge.
  SceneObject* scroll = Object(world, panel, "Scroll", {{0, 0}, {1, 1}, {0, 100}, {-40, -290}});
  auto* rect = scroll->AddComponent<engine::ScrollRect>();
  // Anchor and pivot both sit on the top edge, so a change in height moves only the lower end and
  // the first row stays in place.
  SceneObject* content = Object(world, scroll, "Content", {{0, 0}, {1, 0}, {0, 0}, {0, 1100}, {0.5f, 0}});
  rect->SetContent(content);
  auto* layout = content->AddComponent<engine::LayoutGroup>();
  engine::LayoutGroup::Shape shape;
  shape.spacing = 22;
  shape.padding_top = shape.padding_bottom = 16;
  shape.fit_content = true;
  layout->SetShape(shape);
  // Handed back to the caller because the other sections add their own rows to this list.
  list = content;

  SceneObject* privacy = SettingsRow(world, content, "PrivacyButton", "art/icon_privacy.png", "Privacy policy", true);
  Bind<&BellwickManager::PrivacyPolicy>(privacy);
  SceneObject* exit = SettingsRow(world, content, "ExitButton", "art/icon_exit.png", "Exit", false);
  // Replaces the orange that SettingsRow gives each row; the image sits on the row object itself,
  // so GetComponent finds it.
  exit->GetComponent<engine::Image>()->SetColor(kPurple);
  Bind<&BellwickManager::ExitApp>(exit);

  SceneObject* close = CloseButton(world, panel);
  // Hiding the layer is not enough: the app state must also go back to Game, or the Back key would
  // still act as if the settings were open.
  OnClick(close).AddSetActive(settings, false);
  Bind<&BellwickManager::CloseSettings>(close);
  Bind<&BellwickManager::SetAppStates>(close, AppState::Game);
  settings->SetActive(false);
  return settings;
}

// The pet warning: an illustration, a short text and a button that closes
// it.
SceneObject* BuildPetWarning(World& world, SceneObject* canvas) {
  SceneObject* pet = Dimmer(world, canvas, "PetWarning");
  SceneObject* card = Card(world, pet, "Panel", At(0.5f, 0.47f, 900, 1060));
  Passive(Picture(Object(world, card, "Picture", Centred(450, 250, 400, 333)), "art/pet_warning.png", kWhite));
  Label(world, card, "Title", Band(450, 90, 40), "Mind your pets!", 56, kText, true);
  SceneObject* body = Label(world, card, "Text", Band(560, 250, 80),
                           "Keep the volume low near your pets: loud sounds can scare them.", 44, kMuted);
  // The text is wider than its 740 units (900 less 80 on each side), so it has to break into
  // lines.
  body->GetComponent<engine::Text>()->SetWrap(true);
  SceneObject* ok = ButtonObject(world, card, "OK", Centred(450, 920, 460, 130), "art/button.png", kOrange, "OK", 52);
  OnClick(ok).AddSetActive(pet, false);
  Bind<&BellwickManager::SetAppStates>(ok, AppState::Game);
  pet->SetActive(false);
  return pet;
}

// The splash: the cat, the app's name and the progress slider.
SceneObject* BuildLoading(World& world, SceneObject* canvas) {
  // Unlike the other full-screen layers, this one is left active, so it covers the screens from
  // the first frame.
  SceneObject* loading = Object(world, canvas, "LoadingCanvas", Fill());
  AddImage(loading, "art/bg_loading.png", kWhite);  // takes presses while the app loads
  Passive(Picture(Object(world, loading, "Logo", Centred(540, 840, 560, 560)), "art/cat_logo.png", kWhite));
  SceneObject* title = Object(world, loading, "Title", Centred(540, 400, 960, 140));
  AddText(title, engine::Application::ProductName(), 96, kWhite, engine::Text::Align::Center, true);
  auto* sequence = loading->AddComponent<Loading>();

  SceneObject* progress = Object(world, loading, "slide", Centred(540, 1460, 780, 40));
  AddImage(progress, "art/slider_track.png", Color{kWhite.r, kWhite.g, kWhite.b, 0.3f});
  SceneObject* fill = Object(world, progress, "Fill", Fill());
  auto* fill_image = AddImage(fill, "art/slider_fill.png", kWhite);
  fill_image->SetFill(engine::Image::Fill::Horizontal);
  fill_image->SetFillAmount(0);
  // Centred on the track's left end, at half its height of 40. Being 88 high, the knob stands out
  // 24 units above and below the track.
  SceneObject* knob = Object(world, progress, "Handle", Centred(0, 20, 88, 88));
  Passive(Picture(knob, "art/slider_knob.png", kWhite));
  auto* slider = progress->AddComponent<engine::Slider>();
  // Progress is counted from 0 to 10 here, not 0 to 1; code that sets the slider's value has to
  // use the same scale.
  slider->SetRange(0, 10);
  slider->SetFillObject(fill);
  slider->SetHandle(knob);
  sequence->slide = progress;
  Label(world, loading, "Hint", Centred(540, 1560, 900, 70), "Loading...", 46, kLilac);
  return loading;
}

// Toasts: a dark pill with one line, over the middle of the lower screen
// where no control lies under the text.
SceneObject* BuildToasts(World& world, SceneObject* canvas) {
  // This object holds the component and stays active; only the toast inside it is hidden.
  SceneObject* toasts = Object(world, canvas, "PopMessage", Band(880, 140));
  auto* pop = toasts->AddComponent<PopMessage>();
  SceneObject* toast = Object(world, toasts, "popup_prefab", At(0.5f, 0.5f, 900, 140));
  Passive(AddImage(toast, "art/toast.png", kWhite));
  SceneObject* text = Object(world, toast, "Text", Inset(20));
  AddText(text, "", 44, kWhite, engine::Text::Align::Center, true);
  toast->SetActive(false);
  pop->popup_prefab = toast;
  return toasts;
}

}  // namespace

// Kept out of the unnamed namespace because other sections call it for their own rows. It binds no
// click action; the caller adds that to the returned row.
SceneObject* SettingsRow(World& world, SceneObject* list, const std::string& name, const std::string& icon,
                        const std::string& source, bool arrow) {
  // No text is passed, so ButtonObject adds no centred label; the row makes its own, aligned left.
  SceneObject* row = ButtonObject(world, list, name, At(0.5f, 0, 840, 140), "art/button.png", kOrange);
  if (!icon.empty())
    Passive(Picture(Object(world, row, "Icon", {{0, 0.5f}, {0, 0.5f}, {92, 0}, {84, 84}}), icon, kWhite));
  // From after the icon to before the arrow, room for the
  // longest translation on one line (580 units).
  SceneObject* label = Label(world, row, "Label", {{0, 0}, {1, 1}, {30, 0}, {-260, 0}}, source, 44, kWhite, true,
                            engine::Text::Align::Left);
  // On the 840-wide row the label covers x 160 to 740, between the icon's end at 134 and the
  // arrow's start at 742. With wrapping off, a long translation stays on one line.
  label->GetComponent<engine::Text>()->SetWrap(false);
  if (arrow)
    Passive(Picture(Object(world, row, "Arrow", {{1, 0.5f}, {1, 0.5f}, {-70, 0}, {56, 56}}), "art/icon_arrow.png",
                    Color{kWhite.r, kWhite.g, kWhite.b, 0.85f}));
  return row;
}

void BuildMainScene(World& world, const SceneOptions& options) {
  // Components are added first and get many of their fields much later, some only in the last
  // lines; holding back their waking until EndLoad is what makes that order possible.
  world.BeginLoad();

  // The coordinator and the ads coordinator share one object that wakes first.
  SceneObject* managers = Object(world, nullptr, "BellwickManager", Fill());
  auto* manager = managers->AddComponent<BellwickManager>();
  auto* ads = managers->AddComponent<AdmobManager>();
  manager->bellwickConfig = options.config;
  manager->SPLASH_BUILD = options.splash_build;
  manager->set_interstitial_frequency(5);
  ads->keywords = options.settings.ads.keywords;
  ads->TEST_DEVICE_IDS.push_back(options.settings.ads.test_device_id);
  manager->privacyUrl = options.settings.links.privacy_url;

  SceneObject* canvas = Object(world, nullptr, "Canvas", Fill());
  Passive(AddImage(canvas, "art/bg_main.png", kWhite));

  SceneObject* screen = Object(world, canvas, "MainScreen", Fill());
  SceneObject* settings_button = BuildHeader(world, screen);

  // The two nulls are the settings layer and its list, filled in below; the sections called before
  // that must not use them. The last entry points into options, so the values are borrowed and not
  // copied here.
  SceneParts parts{canvas, screen, nullptr, nullptr, &options.settings};
  BuildAudioSection(world, parts);
  const TranslatorOpeners openers = BuildTranslatorSection(world, parts);

  // Has the same rectangle as the house banner, a 170-high strip along the bottom edge; the two
  // should be changed together.
  SceneObject* banner_bg = Object(world, canvas, "BannerBG", {{0, 1}, {1, 1}, {0, 0}, {0, 170}, {0.5f, 1}});
  AddImage(banner_bg, "", Color::Rgba(27, 18, 44));
  Passive(AddImage(Object(world, banner_bg, "Edge", Band(0, 4)), "", Color{kOrange.r, kOrange.g, kOrange.b, 0.7f}));
  banner_bg->SetActive(false);

  SceneObject* ribbon = BuildRibbon(world, parts);

  SceneObject* list = nullptr;
  SceneObject* settings = BuildSettings(world, canvas, list);
  parts.settings = settings;
  parts.settings_content = list;
  // From here on the builders append rows to the list and need the two entries just set. Rows
  // arrive in build order, with privacy and exit first, which is why the loop below parents each
  // row to the list again: that moves it to the end.
  BuildAudioSwitches(world, parts);
  BuildMoreAppsPanel(world, parts);
  SceneObject* rate = BuildFeedbackSection(world, parts);
  BuildCounter(world, parts);
  // The list's order, top to bottom: the switches, then what opens
  // something, then leaving.
  for (const char* row : {"SoundRow", "VibrationRow", "RateButton", "FeedbackButton", "MoreAppsButton",
                          "PrivacyButton", "ExitButton"})
    if (SceneObject* o = list->Find(row)) o->SetParent(list);

  // Opening the settings: to the top of the list, no banner, the state
  // that the Back key closes, and never a sub-panel left open last time.
  Bind<&BellwickManager::OpenSettings>(settings_button);
  Bind<&BellwickManager::SetAppStates>(settings_button, AppState::Settings);
  OnClick(settings_button).AddSetActive(settings, true);
  // The panel is a child of the settings layer and keeps its own active state while that layer is
  // hidden, so it would otherwise come back with it.
  if (SceneObject* more_apps = settings->Find("MoreAppsPanel")) OnClick(settings_button).AddSetActive(more_apps, false);

  SceneObject* pet = BuildPetWarning(world, canvas);
  // The translator section may return no such button; the panel is still built, just without an
  // opener.
  if (openers.pet_warning) {
    Bind<&BellwickManager::SetAppStates>(openers.pet_warning, AppState::PetWarning);
    OnClick(openers.pet_warning).AddSetActive(pet, true);
  }
  SceneObject* reward = BuildRewardPanel(world, parts);
  if (openers.reward_offer) {
    // No Back action belongs to the offer (it closes itself): its state is
    // one the Back key leaves alone, and it closes the ribbon.
    Bind<&BellwickManager::SetAppStates>(openers.reward_offer, AppState::Gallery);
    OnClick(openers.reward_offer).AddSetActive(reward, true);
  }

  // Built after the screens so that the splash covers them; the house ads and toasts follow and so
  // lie above the splash.
  SceneObject* loading = BuildLoading(world, canvas);
  BuildHouseAds(world, parts);
  ads->ADLOAD = BuildAdOverlay(world, parts);
  BuildToasts(world, canvas);

  // The coordinator wakes first of all, so these have to be set before EndLoad.
  manager->LoadingCanvas = loading;
  manager->BannerBG = banner_bg;
  manager->RateUsPanel = rate;
  manager->SettingsMenu = settings;
  manager->CP_Ribbon = ribbon;
  manager->PetWarning = pet;

  world.EndLoad();
}

}  // namespace app::scene
