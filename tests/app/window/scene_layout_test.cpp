// The authored scene as it is drawn: every screen and panel, opened the way
// a user opens it, in each language the app offers. On each, everything lies
// on the canvas, no label or control overlaps another, no text runs up to
// a close control, every label fits its place, every control is what a
// press at its centre reaches, and nothing drawn later covers the screen.
// Also the scene's navigation: what opens each panel, the state it sets,
// and how the Back key and the close controls end it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_harness.h"
#include "app/ads/admob_manager.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/scene/localized_text.h"
#include "app/shell/bellwick_manager.h"
#include "engine/core/world.h"
#include "engine/host/screenshot.h"
#include "engine/platform/application.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::Rect;
using engine::Vec2;
using testing_app::AppHarness;

constexpr Rect kCanvas{0, 0, engine::kCanvasWidth, engine::kCanvasHeight};
// Canvas units a drawn label may stray past its rectangle (antialiasing at
// the default window's half scale).
constexpr float kTextSlack = 4;
// The smallest font size that still reads at the default window size.
constexpr float kSmallestFont = 28;
// Canvas units of clear space between a label's drawn text and a close
// control in a panel's corner (a title that ran up to one read as one).
constexpr float kClearance = 24;

float Area(const Rect& r) { return r.w * r.h; }
// Slack widens `outer` on every side, so an equal rectangle passes and the default half unit
// absorbs rounding. With a slack of 4, text that starts at -3 in its label passes and text that
// starts at -5 fails.
bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}
std::string Show(const Rect& r) {
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
  return s.str();
}
// The walk starts at the object itself, so an object counts as within itself. A null object or
// ancestor gives false.
bool IsWithin(const SceneObject* object, const SceneObject* ancestor) {
  for (const SceneObject* o = object; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}
// True for nesting either way round, and for an object with itself. CheckScreen uses it to let a
// button and its own label share space, while siblings are still compared.
bool Related(const SceneObject* a, const SceneObject* b) { return IsWithin(a, b) || IsWithin(b, a); }

// One enabled component of the three is enough. Whether a button is interactable is not asked, so
// a greyed button must still be reachable and clear of its neighbours.
bool IsControl(const SceneObject& o) {
  auto enabled = [](const engine::Component* c) { return c && c->enabled(); };
  return enabled(o.GetComponent<engine::Button>()) || enabled(o.GetComponent<engine::EventTrigger>()) ||
         enabled(o.GetComponent<engine::InputField>());
}
// Null unless there is an enabled text with something in it. An object with an input field is left
// out even when it also has a text; the field is still checked as a control.
const engine::Text* LabelOf(const SceneObject& o) {
  const auto* text = o.GetComponent<engine::Text>();
  if (!text || !text->enabled() || text->text().empty() || o.GetComponent<engine::InputField>()) return nullptr;
  return text;
}
// An image at or below 0.01 alpha does not count as drawn, so an unseen one may reach off the
// canvas or lie over a screen. A label's own colour is not looked at.
bool Draws(const SceneObject& o) {
  if (LabelOf(o)) return true;
  const auto* image = o.GetComponent<engine::Image>();
  return image && image->enabled() && image->color().a > 0.01f;
}

// Measures labels with the real renderer and font: each is drawn alone, in
// white on black, at the default window's scale, and the lit pixels give
// its extent. A probe must outlive no app world it was made before (a world
// made later is the current one).
class TextProbe {
public:
  TextProbe() : view_(540, 960) {
    // Created before the label so that it lies beneath it. Anchors from corner to corner with no
    // size of its own stretch it over the whole canvas.
    SceneObject* black = world_.CreateObject("Black");
    black->SetAnchors({0, 0}, black->rect().anchor_max);
    black->SetAnchors(black->rect().anchor_min, {1, 1});
    black->SetSize({0, 0});
    black->AddComponent<engine::Image>()->SetColor(engine::Color::Rgba(0, 0, 0));
    label_ = world_.CreateObject("Label");
    // With anchors and pivot at the origin, the position set in Extent is the label's top left
    // corner in canvas units, which the subtraction of `at` there relies on.
    label_->SetAnchors({0, 0}, {0, 0});
    label_->SetPivot({0, 0});
    text_ = label_->AddComponent<engine::Text>();
  }

  bool ok() const { return view_.IsValid(); }
  const std::string& error() const { return view_.error(); }

  // The drawn extent relative to the label's own rectangle, in canvas
  // units; nullopt when nothing is drawn.
  std::optional<Rect> Extent(const engine::Text& text, Vec2 size) {
    // The key holds every property copied to the probe's label below except the colour, which is
    // the same for all. A further property that changes the drawn shape must join the key, or one
    // label would be given another's extent.
    const auto key = std::make_tuple(text.text(), text.font_size(), text.bold(), static_cast<int>(text.align()), text.wrap(),
                                     size.x, size.y);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    // Centred, so that text spilling past its rectangle still lands in the picture and is
    // measured. Against an edge the spill would be cut off and go unnoticed.
    const Vec2 at{(engine::kCanvasWidth - size.x) / 2, (engine::kCanvasHeight - size.y) / 2};
    label_->SetPosition(at);
    label_->SetSize(size);
    text_->SetText(text.text());
    text_->SetFontSize(text.font_size());
    text_->SetBold(text.bold());
    text_->SetAlign(text.align());
    text_->SetWrap(text.wrap());
    // White whatever the label's own colour, so that dark or faint labels light pixels too.
    text_->SetColor(engine::Color::Rgba(255, 255, 255));
    view_.Draw(world_);
    const engine::PixelImage pixels = view_.Pixels();
    // The box starts inside out: the first lit pixel sets all four sides, and an x1 still at -1
    // means that nothing was lit.
    int x0 = pixels.width, y0 = pixels.height, x1 = -1, y1 = -1;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * pixels.width + x) * 4;
        // The threshold drops the faintest antialiased edge pixels, so the extent can be slightly
        // smaller than what is drawn.
        if (pixels.rgba[i] > 96 || pixels.rgba[i + 1] > 96 || pixels.rgba[i + 2] > 96) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
      }
    std::optional<Rect> extent;
    if (x1 >= 0) {
      // One pixel is two canvas units here. A label 300 wide sits at x = (1080 - 300) / 2 = 390;
      // if columns 200 to 339 are lit, its text starts at 200 * 2 - 390 = 10 and is 140 * 2 = 280
      // wide. The + 1 is there because the last lit column belongs to the text.
      const float scale = engine::kCanvasWidth / static_cast<float>(pixels.width);
      extent = Rect{x0 * scale - at.x, y0 * scale - at.y, (x1 - x0 + 1) * scale, (y1 - y0 + 1) * scale};
    }
    // An empty result is stored as well, so a label that draws nothing is not drawn again.
    cache_[key] = extent;
    return extent;
  }

private:
  // Owns the objects that label_ and text_ point to, so those pointers are good for as long as the
  // probe lives.
  engine::World world_;
  engine::OffscreenView view_;
  SceneObject* label_ = nullptr;
  engine::Text* text_ = nullptr;
  std::map<std::tuple<std::string, float, bool, int, bool, float, float>, std::optional<Rect>> cache_;
};

struct Node {
  // Not owned. The rectangles beside it are a snapshot from the walk and go stale once the app
  // runs on.
  SceneObject* object;
  Rect bounds;
  Rect clip;
};

std::vector<Node> DrawingOrder(engine::World& world) {
  std::vector<Node> nodes;
  // Nodes are kept in the order of the walk, which CheckScreen takes as the order of drawing.
  // Continue is returned for each node, so no branch is left out by the callback.
  engine::WalkCanvas(world.root(), false, [&](const engine::UiNode& n) {
    nodes.push_back({n.object, n.placement.Bounds(), n.clip});
    return engine::WalkStep::Continue;
  });
  return nodes;
}

// Every rule of the file's header, for the screen whose objects lie under
// `layer_path`.
void CheckScreen(AppHarness& app, TextProbe& probe, const std::string& screen, const std::string& layer_path) {
  // One test checks many screens, so each failure below carries the screen's name. The ASSERTs
  // leave only this function; the caller goes on to its next screen.
  SCOPED_TRACE(screen);
  SceneObject* layer = app.world().FindPath(layer_path);
  ASSERT_NE(layer, nullptr) << layer_path;
  ASSERT_TRUE(layer->activeInHierarchy()) << layer_path << " is not shown";
  const Rect layer_bounds = engine::WorldRect(*layer);

  const std::vector<Node> nodes = DrawingOrder(app.world());
  std::vector<const Node*> mine, later;
  bool seen = false;
  // Splits the nodes around the layer. Those before its first node lie beneath it and are ignored;
  // those after it that are not part of it could cover it and go to `later`. The pointers stay
  // valid because `nodes` does not change.
  for (const Node& n : nodes) {
    if (IsWithin(n.object, layer)) {
      mine.push_back(&n);
      seen = true;
    } else if (seen) {
      later.push_back(&n);
    }
  }

  std::vector<const Node*> items;  // controls and labels, in full view
  std::vector<std::pair<const Node*, Rect>> texts;  // labels and their drawn text
  for (const Node* n : mine) {
    const SceneObject& o = *n->object;
    // An object counts only when its bounds lie wholly in its clip. A settings row cut by the edge
    // of the scroll view is skipped by all the checks on the layer's own objects.
    const bool in_view = Inside(n->bounds, n->clip);
    if (Draws(o) && in_view) {
      EXPECT_TRUE(Inside(n->bounds, kCanvas)) << o.Path() << " reaches off the canvas: " << Show(n->bounds);
    }
    if (!in_view) continue;  // scrolled out of its view, partly or wholly
    if (IsControl(o)) {
      items.push_back(n);
      const Vec2 centre{n->bounds.x + n->bounds.w / 2, n->bounds.y + n->bounds.h / 2};
      // PressHandler turns what lies under the point into the object that takes the press. That
      // taker is compared with the control, not the object that was hit, and it is null when
      // nothing there takes presses.
      SceneObject* handler = engine::PressHandler(engine::HitTest(app.world().root(), centre));
      EXPECT_EQ(handler, &o) << o.Path() << " is covered at its centre by "
                             << (handler ? handler->Path() : std::string("nothing that takes presses"));
    }
    // An object that is both control and label enters `items` twice. The pair is harmless, since
    // Related holds for an object and itself.
    if (const engine::Text* text = LabelOf(o)) {
      items.push_back(n);
      EXPECT_GE(text->font_size(), kSmallestFont) << o.Path() << " \"" << text->text() << "\"";
      const std::optional<Rect> extent = probe.Extent(*text, engine::ObjectSize(o));
      const Rect own{0, 0, n->bounds.w, n->bounds.h};
      if (extent) {
        // Moves the extent from the label's own corner to canvas coordinates, for the clearance
        // check below.
        texts.push_back({n, Rect{n->bounds.x + extent->x, n->bounds.y + extent->y, extent->w, extent->h}});
        EXPECT_TRUE(Inside(*extent, own, kTextSlack))
            << o.Path() << " \"" << text->text() << "\" is drawn at " << Show(*extent) << ", past its place "
            << Show(own);
      }
    }
  }
  // Each pair is compared once. Up to one square unit of overlap is let through for rounding: a
  // shared strip of 0.01 by 100 passes, one of 2 by 100 fails.
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (Related(items[i]->object, items[j]->object)) continue;
      const Rect overlap = engine::Intersect(items[i]->bounds, items[j]->bounds);
      EXPECT_LE(Area(overlap), 1) << items[i]->object->Path() << " overlaps " << items[j]->object->Path() << " at "
                                  << Show(overlap);
    }
  for (const auto& [label, drawn] : texts) {
    // The drawn text is grown, not the label's rectangle, so a wide title may have its box near
    // the control while its letters stay away. Text from x = 100 to 860 reaches 884 when grown: a
    // control at the same height starting at 900 is clear, one starting at 870 fails.
    const Rect around{drawn.x - kClearance, drawn.y - kClearance, drawn.w + 2 * kClearance, drawn.h + 2 * kClearance};
    for (const Node* item : items) {
      // Close controls are known by "Close" in the object's name, case included. Buttons such as
      // `nothanks` or `OK` are held to the overlap rule only.
      const bool closes = item->object->name().find("Close") != std::string::npos;
      if (!closes || !IsControl(*item->object) || Related(label->object, item->object)) continue;
      const Rect near = engine::Intersect(around, item->bounds);
      EXPECT_LE(Area(near), 1) << label->object->Path() << " \"" << LabelOf(*label->object)->text() << "\" is drawn within "
                               << kClearance << " of " << item->object->Path() << " (text at " << Show(drawn) << ")";
    }
  }
  for (const Node* n : later) {
    if (!Draws(*n->object)) continue;
    // Only the part inside the clip can be seen, so content scrolled out of a later view does not
    // count as covering the layer.
    const Rect drawn = engine::Intersect(n->bounds, n->clip);
    EXPECT_LE(Area(engine::Intersect(drawn, layer_bounds)), 1)
        << n->object->Path() << " is drawn over the screen at " << Show(engine::Intersect(drawn, layer_bounds));
  }
}

class SceneLayout : public ::testing::TestWithParam<const char*> {};

// One continuous session: each step starts from what the step before left open, so steps cannot be
// moved or dropped alone. A failed screen check does not stop the rest.
TEST_P(SceneLayout, EveryScreenAndPanelFitsTheCanvasWithNothingOverlapping) {
  const std::string language = GetParam();
  TextProbe probe;  // made before the app's world, so that world stays current
  if (!probe.ok()) GTEST_SKIP() << "no software renderer: " << probe.error();
  testing_app::HarnessOptions options;
  // The screens themselves: no test ad covers them.
  options.settings = {{"language", language}, {"system_language", language}, {"ads_fill", "false"}};
  AppHarness app(options);
  ASSERT_TRUE(app.ok());

  double t = 2;
  auto at = [&](double dt, const std::string& action) {
    // Time is moved on before the action, so `dt` is the wait since the previous step. The first
    // check runs at 2 s and the translator check at 2 + 8.5 = 10.5 s, when the loading overlay is
    // gone.
    t += dt;
    app.At(t, action);
  };
  auto settle = [&](double dt) {
    t += dt;
    app.RunUntil(t);
  };
  const std::string panel = "Canvas/MainScreen/Translator/TranslatorPanel/";
  const std::string list = "Canvas/SettingsMenu/Panel/Scroll/Content/";

  settle(0);
  CheckScreen(app, probe, "loading", "Canvas/LoadingCanvas");
  settle(8.5);
  CheckScreen(app, probe, "translator", "Canvas/MainScreen");
  at(0, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");
  settle(0.1);
  CheckScreen(app, probe, "soundboard", "Canvas/MainScreen");
  at(0.1, "tap Canvas/MainScreen/Translator/TabBar/TabTranslator");

  at(0.1, "tap Canvas/MainScreen/MoreGamesButton");
  settle(0.5);
  CheckScreen(app, probe, "ribbon", "Canvas/CP_Ribbon");
  at(0, "back");
  settle(0.5);
  // Checked a second time because a ribbon that stayed on the canvas after Back would now show up
  // as drawn over the main screen.
  CheckScreen(app, probe, "translator after the ribbon", "Canvas/MainScreen");

  at(0.1, "tap " + panel + "PetWarningButton");
  settle(0.1);
  CheckScreen(app, probe, "pet warning", "Canvas/PetWarning");
  at(0.1, "back");

  at(0.1, "tap " + panel + "RewardOfferButton");
  settle(0.1);
  CheckScreen(app, probe, "reward offer", "Canvas/RewardPanel");
  app.Find("Canvas/RewardPanel/Panel/nothanks")->SetActive(true);  // as it shows after 2.2 s
  settle(0.5);
  CheckScreen(app, probe, "reward offer with its decline button", "Canvas/RewardPanel");
  // Back does not end this offer, as the RewardOffer case below shows, so it is switched off
  // directly before the next steps.
  app.Find("Canvas/RewardPanel")->SetActive(false);

  at(0.1, "tap " + panel + "CatToHumanButton");
  at(0.1, "press @APPManager.recbutton");
  // Held for 1.5 s, which is long enough to bring an answer; the wait that follows gives it time
  // to appear.
  at(1.5, "release @APPManager.recbutton");
  settle(5.3);
  CheckScreen(app, probe, "answer", panel + "popup_msg");
  at(0.1, "tap " + panel + "popup_msg/CloseButton");
  at(0.1, "press @APPManager.recbutton");
  // Held for only 0.2 s: this short press brings the toast instead of an answer.
  at(0.2, "release @APPManager.recbutton");
  settle(0.1);
  CheckScreen(app, probe, "toast", "Canvas/PopMessage");

  at(2.5, "tap Canvas/MainScreen/SettingsButton");
  settle(0.1);
  CheckScreen(app, probe, "settings", "Canvas/SettingsMenu");
  at(0.1, "tap " + list + "RateButton");
  settle(0.1);
  CheckScreen(app, probe, "rating", "Canvas/RateUsPanel");
  // Back from the rating returns to the settings, so the next tap finds its list still open. The
  // same holds after the feedback panel.
  at(0.1, "back");
  at(0.1, "tap " + list + "FeedbackButton");
  at(0.1, "type Canvas/RateUsPanel/PanelFeedback/userMessage \"Purr\"");
  settle(0.1);
  CheckScreen(app, probe, "feedback", "Canvas/RateUsPanel");
  at(0.1, "back");
  at(0.1, "tap " + list + "MoreAppsButton");
  settle(0.1);
  CheckScreen(app, probe, "more apps", "Canvas/SettingsMenu/MoreAppsPanel");
  // Unlike the two before, this Back closes the settings together with the panel.
  at(0.1, "back");

  // The house ads with a catalogue of the maker's four apps.
  app::Crosspromotion& promo = *app::Crosspromotion::instance;
  for (const char* name : {"Tamsel", "Orvin", "Pellam", "Drossy"}) {
    std::string art = std::string("art/app_") + name + ".png";
    // The art files have lower-case names, so "art/app_Tamsel.png" becomes "art/app_tamsel.png",
    // while the name shown keeps its capital. The unsigned char parameter keeps tolower defined
    // for any byte.
    std::transform(art.begin(), art.end(), art.begin(), [](unsigned char c) { return std::tolower(c); });
    // Sprites and names are filled in step, so the same index in both lists belongs to the same
    // app.
    promo.sprites.push_back(engine::SpriteFromAsset(art));
    promo.names.emplace_back(name);
  }
  at(0.5, "call Crosspromotion.ShowBanner");
  settle(0.1);
  CheckScreen(app, probe, "house banner", "Canvas/Crosspromotion/banner");
  at(0.1, "call Crosspromotion.ShowInterstitial");
  settle(0.1);
  CheckScreen(app, probe, "house interstitial", "Canvas/Crosspromotion/interstitial");
  at(0.1, "tap Canvas/Crosspromotion/interstitial/CloseButton");
  EXPECT_FALSE(promo.interstitial->activeSelf());

  // With ads_fill off the overlay is not waited for; it is switched on directly.
  app::AdmobManager::Instance->ADLOAD->SetActive(true);
  settle(0.1);
  CheckScreen(app, probe, "interstitial overlay", "Canvas/ADLOAD");
}

// Each value runs the whole session in an app of its own, with both the display and the system
// language set to it.
INSTANTIATE_TEST_SUITE_P(Languages, SceneLayout, ::testing::Values("English", "Portuguese", "Spanish"));

// ---- localization ----

TEST(SceneLabels, EveryLabelTheSceneLocalizesHasPortugueseAndSpanishTexts) {
  std::ifstream in(engine::Application::AssetsDir() + "/i18n/strings.json");
  ASSERT_TRUE(in) << "no localization table";
  // Keyed by the source text; each entry is an object whose keys are language names.
  const nlohmann::json table = nlohmann::json::parse(in)["strings"];
  AppHarness app;
  app.RunUntil(0);
  std::vector<app::LocalizedText*> labels;
  app.world().root().GetComponentsInChildren<app::LocalizedText>(labels, true);
  // Guards the loop below: a search that found few labels or none would otherwise pass without
  // checking anything.
  ASSERT_GT(labels.size(), 40u);
  for (const app::LocalizedText* label : labels) {
    const auto entry = table.find(label->source);
    // An ASSERT because the entry is used on the next lines: a missing source text ends the test,
    // while a missing language is noted and the loop goes on. Only the presence of a translation
    // is checked, not its wording.
    ASSERT_NE(entry, table.end()) << label->sceneObject().Path() << ": \"" << label->source << "\"";
    EXPECT_TRUE(entry->contains("Portuguese")) << label->source;
    EXPECT_TRUE(entry->contains("Spanish")) << label->source;
  }
}

TEST(SceneLabels, LabelsShowTheDisplayLanguageFromTheirFirstFrameAlsoOnPanelsShownLater) {
  testing_app::HarnessOptions options;
  // The two languages differ on purpose: labels that followed the system language would show
  // English and fail.
  options.settings = {{"language", "Spanish"}, {"system_language", "English"}};
  AppHarness app(options);
  app.RunUntil(0);
  auto text = [&](const std::string& path) { return app.Find(path)->GetComponentInChildren<engine::Text>(true)->text(); };
  EXPECT_EQ(text("Canvas/MainScreen/Translator/TabBar/TabTranslator/Label"), "Traductor");
  EXPECT_EQ(text("Canvas/MainScreen/Translator/TranslatorPanel/RecHint"), "Mantén pulsado para grabar");
  app.At(11, "tap Canvas/MainScreen/SettingsButton");
  EXPECT_EQ(text("Canvas/SettingsMenu/Panel/Scroll/Content/ExitButton/Label"), "Salir");
  app.At(11.5, "tap Canvas/SettingsMenu/Panel/Scroll/Content/FeedbackButton");
  EXPECT_EQ(app.Find("Canvas/RateUsPanel/PanelFeedback/userMessage")->GetComponent<engine::InputField>()->placeholder(),
            "Escribe tu mensaje aquí...");
  // Counts over the whole log, so it stands last, after the panels above have been opened and
  // their texts looked up.
  EXPECT_EQ(app.log().Count(engine::Channel::Warning, "localization: no entry"), 0);
}

// ---- navigation ----

struct PanelCase {
  // Also the end of the generated test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<std::string> open;  // taps, one a tenth of a second apart
  const char* state;              // the state opening sets
  const char* shown;              // what opening shows
  const char* close;              // the panel's own close control
  const char* closed_state;       // the state after it
  const char* back_state;         // the state after the Back key instead
  bool back_closes;
};

// GoogleTest finds this by its argument types and prints the case's name with a failure instead of
// the struct's raw bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelNavigation : public ::testing::TestWithParam<PanelCase> {
protected:
  void Open(AppHarness& app) {
    // Moves the shared clock on, so what follows an Open continues from t_. For the Settings case
    // the tap falls at 10.6 and the run ends at 11.1.
    for (const std::string& tap : GetParam().open) app.At(t_ += 0.1, "tap " + tap);
    app.RunUntil(t_ += 0.5);  // past the ribbon's slide
  }
  double t_ = 10.5;  // the loading overlay is gone
};

const std::string kSettings = "Canvas/MainScreen/SettingsButton";
const std::string kList = "Canvas/SettingsMenu/Panel/Scroll/Content/";
const std::string kPanel = "Canvas/MainScreen/Translator/TranslatorPanel/";

// An object can be active and yet lie wholly off the canvas, as a panel that slides away may; it
// then counts as not visible.
bool OnCanvas(SceneObject* o) { return Area(engine::Intersect(engine::WorldRect(*o), kCanvas)) > 0; }
bool Visible(AppHarness& app, const std::string& path) {
  SceneObject* o = app.Find(path);
  // A path that finds no object counts as not visible too.
  return o && o->activeInHierarchy() && OnCanvas(o);
}

TEST_P(PanelNavigation, OpeningSetsTheStateAndTheCloseControlOrTheBackKeyEndsIt) {
  const PanelCase& c = GetParam();
  {
    AppHarness app;
    Open(app);
    // Wrapped in a string so that the characters are compared, not the pointers.
    EXPECT_EQ(std::string(engine::NameOf(app::BellwickManager::Instance->State)), c.state);
    // Also proves that the path names a real object, without which the EXPECT_FALSE below would
    // mean nothing.
    EXPECT_TRUE(Visible(app, c.shown));
    app.At(t_ += 0.1, std::string("tap ") + c.close);
    app.RunUntil(t_ += 0.5);
    EXPECT_FALSE(Visible(app, c.shown)) << "after its close control";
    EXPECT_EQ(std::string(engine::NameOf(app::BellwickManager::Instance->State)), c.closed_state);
  }
  {
    // A new app, so the first ending leaves no trace on the second. t_ is not reset: the Settings
    // case closes at 11.2, is checked at 11.7 and opens again here at 11.8, still past the loading
    // overlay.
    AppHarness app;
    Open(app);
    app.At(t_ += 0.1, "back");
    app.RunUntil(t_ += 0.5);
    // Tests both ways: a panel that Back closes must be gone, and one that Back leaves alone must
    // still be showing.
    EXPECT_EQ(Visible(app, c.shown), !c.back_closes) << "after the Back key";
    EXPECT_EQ(std::string(engine::NameOf(app::BellwickManager::Instance->State)), c.back_state);
  }
}

// Rating and feedback share one state and return to the settings either way. The more apps panel
// has no state of its own: it opens under SETTINGS, its close control stays there, and Back goes
// to GAME.
INSTANTIATE_TEST_SUITE_P(
    Panels, PanelNavigation,
    ::testing::Values(
        PanelCase{"Settings", {kSettings}, "SETTINGS", "Canvas/SettingsMenu", "Canvas/SettingsMenu/Panel/CloseButton",
                  "GAME", "GAME", true},
        PanelCase{"Rating", {kSettings, kList + "RateButton"}, "RATEUS", "Canvas/RateUsPanel/PanelRate",
                  "Canvas/RateUsPanel/PanelRate/CloseButton", "SETTINGS", "SETTINGS", true},
        PanelCase{"Feedback", {kSettings, kList + "FeedbackButton"}, "RATEUS", "Canvas/RateUsPanel/PanelFeedback",
                  "Canvas/RateUsPanel/PanelFeedback/CloseButton", "SETTINGS", "SETTINGS", true},
        PanelCase{"MoreApps", {kSettings, kList + "MoreAppsButton"}, "SETTINGS", "Canvas/SettingsMenu/MoreAppsPanel",
                  "Canvas/SettingsMenu/MoreAppsPanel/CloseButton", "SETTINGS", "GAME", true},
        PanelCase{"PetWarning", {kPanel + "PetWarningButton"}, "PETWARNING", "Canvas/PetWarning",
                  "Canvas/PetWarning/Panel/OK", "GAME", "GAME", true},
        PanelCase{"Ribbon", {"Canvas/MainScreen/MoreGamesButton"}, "RIBBON_OPEN", "Canvas/CP_Ribbon",
                  "Canvas/CP_Ribbon/CloseButton", "GAME", "GAME", true},
        // The offer closes itself; the Back key leaves it alone.
        PanelCase{"RewardOffer", {kPanel + "RewardOfferButton"}, "GALLERY", "Canvas/RewardPanel",
                  "Canvas/RewardPanel/Panel/continueBT", "GAME", "GALLERY", false}),
    [](const ::testing::TestParamInfo<PanelCase>& p) { return std::string(p.param.name); });

// Rating and feedback are children of the same panel, so opening one after the other shows whether
// the earlier one was put away.
TEST(PanelNavigation, SubPanelsOpenAfreshEachTime) {
  AppHarness app;
  app.At(10.5, "tap " + kSettings);
  app.At(10.6, "tap " + kList + "FeedbackButton");
  app.At(10.7, "back");
  app.At(10.8, "tap " + kList + "RateButton");
  EXPECT_TRUE(Visible(app, "Canvas/RateUsPanel/PanelRate"));
  EXPECT_TRUE(Visible(app, "Canvas/RateUsPanel/DarkBG"));
  EXPECT_FALSE(Visible(app, "Canvas/RateUsPanel/PanelFeedback"));
  app.At(10.9, "back");
  app.At(11.0, "tap " + kList + "MoreAppsButton");
  app.At(11.1, "back");  // the settings screen goes with the panel on it
  EXPECT_FALSE(Visible(app, "Canvas/SettingsMenu"));
  app.At(11.2, "tap " + kSettings);
  EXPECT_TRUE(Visible(app, "Canvas/SettingsMenu/Panel"));
  // Hiding the settings alone would not be enough: a child still switched on would come back with
  // its parent, so the sub-panel itself must have been switched off.
  EXPECT_FALSE(Visible(app, "Canvas/SettingsMenu/MoreAppsPanel"));
}

}  // namespace
