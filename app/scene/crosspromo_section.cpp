// The maker's other apps: the more-games ribbon, the house banner and house
// interstitial, and the more-apps panel. The more-apps builder
// (CrossPromoPopulate) binds to the panel's objects by their field names:
// appbutton (the template, under an inactive holder so that its copies
// show), panelCrossPromo (the grid of every app), panelCrossButton (the
// featured row) and buttonScrollRect (the featured row's horizontal scroll
// view). Until its first build the lists hold the four apps the soundboard
// links to.
#include "app/app_settings.h"
#include "app/crosspromo/cross_promo_populate.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/scene/scene_kit.h"
#include "app/shell/bellwick_manager.h"
#include "app/translator/app_manager.h"
#include "app/translator/maker_apps.h"
#include "app/scene/sections.h"
#include "engine/ui/layout_math.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::World;
using namespace palette;

constexpr float kTileW = 240, kTileH = 300;
// The house interstitial's close control: between x 640 and 880 of the
// title bar (its buttons span 34-158 and 922-1046), level with the ad badge.
constexpr float kInterCloseX = 640, kInterCloseY = 42, kInterCloseW = 240, kInterCloseH = 96;

// An app button as the builder expects it: a button, the icon's image on
// the first child of its first child, the name's label below.
SceneObject* AppTile(World& world, SceneObject* parent, std::string name, const std::string& icon,
                    const std::string& app_name) {
  SceneObject* tile = Object(world, parent, std::move(name), Box(0, 0, kTileW, kTileH));
  AddImage(tile, "art/button_square.png", kWhite);
  tile->AddComponent<engine::Button>();
  SceneObject* frame = Object(world, tile, "IconFrame", Centred(kTileW / 2, 112, 176, 176));
  Passive(Picture(Object(world, frame, "Icon", Fill()), icon, kWhite));
  SceneObject* label = Object(world, tile, "Name", {{0, 1}, {1, 1}, {0, -14}, {-20, 60}, {0.5f, 1}});
  AddText(label, app_name, 38, kText, engine::Text::Align::Center, true);
  return tile;
}

}  // namespace

SceneObject* BuildRibbon(World& world, const SceneParts& parts) {
  // Out of sight to the right of the canvas; its tween slides it in under
  // the title bar and back.
  constexpr float kWidth = 1000;
  const engine::Vec2 shut{80, 794}, shown{-kWidth - 40, 794};
  SceneObject* ribbon = Card(world, parts.canvas, "CP_Ribbon", {{1, 0}, {1, 0}, shut, {kWidth, 404}, {0, 0}});
  auto* slide = ribbon->AddComponent<engine::Tween>();
  slide->kind = engine::Tween::Kind::Move;
  slide->from = shut;
  slide->to = shown;
  slide->duration = 0.35f;
  slide->ease = engine::Tween::Ease::OutQuad;

  SceneObject* banner = Object(world, ribbon, "Banner", Centred(kWidth / 2, 86, 700, 156));
  Passive(Picture(banner, "art/ribbon.png", kOrange));
  Label(world, banner, "Label", {{0, 0}, {1, 1}, {0, -10}, {-220, -40}}, "More games", 50, kWhite, true);

  for (std::size_t i = 0; i < kMakerAppCount; ++i) {
    const MakerApp& app = kMakerApps[i];
    const float cx = kWidth / 2 + (static_cast<float>(i) - 1.5f) * 220;
    SceneObject* b = IconButton(world, ribbon, app.name, Centred(cx, 246, 150, 150), app.art);
    OnClick(b).Add(MakerAppCall(i));
    SceneObject* name = Object(world, ribbon, std::string(app.name) + "Name", Centred(cx, 355, 210, 50));
    AddText(name, app.name, 36, kText, engine::Text::Align::Center, true);
  }

  SceneObject* close = CloseButton(world, ribbon);
  Bind<&BellwickManager::MoreGamesButtonSwitch>(close);
  Bind<&BellwickManager::SetAppStates>(close, AppState::Game);
  return ribbon;
}

void BuildMoreAppsPanel(World& world, const SceneParts& parts) {
  constexpr float kPanelW = 960, kPanelH = 1500;
  SceneObject* panel = Card(world, parts.settings, "MoreAppsPanel", At(0.5f, 0.5f, kPanelW, kPanelH), "art/panel_large.png");
  // Behind the card, over the whole screen: the settings rows under the
  // panel take no press and no keyboard focus while it is open.
  SceneObject* dim = Object(world, panel, "Dim", {{0, 0}, {1, 1}, {0, 0}, {engine::kCanvasWidth - kPanelW, engine::kCanvasHeight - kPanelH}});
  AddImage(dim, "", Color{kDim.r, kDim.g, kDim.b, 0.35f});
  for (const char* layer : {"Shadow", "Background"})
    if (SceneObject* o = panel->Find(layer)) o->SetParent(panel);
  Passive(Picture(Object(world, panel, "Badge", Centred(110, 118, 110, 110)), "art/icon_more_games.png", kOrange));
  Label(world, panel, "Title", Band(70, 96, 180), "More apps", 60, kText, true);
  Passive(AddImage(Object(world, panel, "Rule", Band(212, 4, 70)), "", Color{kLilac.r, kLilac.g, kLilac.b, 0.8f}));

  // The featured row: a horizontal strip of app buttons.
  Label(world, panel, "FeaturedTitle", Box(70, 236, 820, 64), "Featured", 44, kMuted, true, engine::Text::Align::Left);
  SceneObject* strip = Object(world, panel, "buttonScrollRect", Box(40, 310, 880, 340));
  AddImage(strip, "art/panel.png", Color{kLilac.r, kLilac.g, kLilac.b, 0.45f});
  auto* strip_scroll = strip->AddComponent<engine::ScrollRect>();
  strip_scroll->SetDirections(true, false);
  SceneObject* row = Object(world, strip, "panelCrossButton", {{0, 0}, {0, 1}, {0, 0}, {600, 0}, {0, 0}});
  auto* row_layout = row->AddComponent<engine::LayoutGroup>();
  engine::LayoutGroup::Shape row_shape;
  row_shape.kind = engine::LayoutGroup::Kind::Horizontal;
  // Three tiles, their gaps and the ends fill the strip's 880 exactly, the
  // ends as wide as a gap: the row at either end shows three whole tiles,
  // none cut at an edge.
  row_shape.spacing = 40;
  row_shape.padding_left = row_shape.padding_right = 40;
  static_assert(2 * 40 + 3 * kTileW + 2 * 40 == 880);
  row_shape.fit_content = true;
  row_layout->SetShape(row_shape);
  strip_scroll->SetContent(row);

  // Every app: a grid that scrolls down.
  Label(world, panel, "AllTitle", Box(70, 676, 820, 64), "All apps", 44, kMuted, true, engine::Text::Align::Left);
  SceneObject* grid_view = Object(world, panel, "AppsScroll", Box(40, 750, 880, 710));
  auto* grid_scroll = grid_view->AddComponent<engine::ScrollRect>();
  SceneObject* grid = Object(world, grid_view, "panelCrossPromo", {{0, 0}, {1, 0}, {0, 0}, {0, 600}, {0.5f, 0}});
  auto* grid_layout = grid->AddComponent<engine::LayoutGroup>();
  engine::LayoutGroup::Shape grid_shape;
  grid_shape.kind = engine::LayoutGroup::Kind::Grid;
  grid_shape.cell_size = {kTileW, kTileH};
  grid_shape.columns = 3;
  grid_shape.spacing = 30;
  grid_shape.padding_top = grid_shape.padding_bottom = 16;
  grid_shape.fit_content = true;
  grid_layout->SetShape(grid_shape);
  grid_scroll->SetContent(grid);

  for (std::size_t i = 0; i < kMakerAppCount; ++i) {
    const MakerApp& app = kMakerApps[i];
    OnClick(AppTile(world, row, app.name, app.art, app.name)).Add(MakerAppCall(i));
    OnClick(AppTile(world, grid, app.name, app.art, app.name)).Add(MakerAppCall(i));
  }

  SceneObject* templates = Object(world, panel, "Templates", Fill());
  // An icon that could not be loaded keeps the template's picture.
  SceneObject* appbutton = AppTile(world, templates, "appbutton", "art/icon_paw_color.png", "");
  templates->SetActive(false);

  SceneObject* close = CloseButton(world, panel);
  OnClick(close).AddSetActive(panel, false);
  Bind<&BellwickManager::SetAppStates>(close, AppState::Settings);
  panel->SetActive(false);

  // The builder's own object: always shown, so it wakes at launch.
  auto* builder = Object(world, parts.canvas, "CrossPromoPopulate", At(0, 0, 0, 0))->AddComponent<CrossPromoPopulate>();
  builder->appbutton = appbutton;
  builder->panelCrossPromo = grid;
  builder->panelCrossButton = row;
  builder->buttonScrollRect = strip;

  SceneObject* open = SettingsRow(world, parts.settings_content, "MoreAppsButton", "art/icon_more_games.png",
                                 "More apps", true);
  Bind<&BellwickManager::SetAppStates>(open, AppState::Settings);
  OnClick(open).AddSetActive(panel, true);
}

void BuildHouseAds(World& world, const SceneParts& parts) {
  SceneObject* cross = Object(world, parts.canvas, "Crosspromotion", Fill());
  auto* promo = cross->AddComponent<Crosspromotion>();
  promo->settings = parts.values->catalogue;

  // The banner: the whole strip is the button; the icon on its first
  // child, the name on its second.
  SceneObject* banner = ButtonObject(world, cross, "banner", {{0, 1}, {1, 1}, {0, 0}, {0, 170}, {0.5f, 1}}, "",
                                    kCream);
  Picture(Object(world, banner, "Icon", {{0, 0.5f}, {0, 0.5f}, {100, 0}, {130, 130}}), "", kWhite);
  SceneObject* name = Object(world, banner, "Name", {{0, 0}, {1, 1}, {-55, 0}, {-490, 0}});
  AddText(name, "", 50, kText, engine::Text::Align::Left, true);
  SceneObject* badge = Object(world, banner, "AdBadge", {{0, 0}, {0, 0}, {8, 8}, {150, 40}, {0, 0}});
  Passive(AddImage(badge, "art/button.png", kGold));
  Label(world, badge, "Label", Fill(), "Ad", 28, kText, true);
  SceneObject* install = Object(world, banner, "Install", {{1, 0.5f}, {1, 0.5f}, {-150, 0}, {250, 100}});
  Passive(AddImage(install, "art/button.png", kOrange));
  Label(world, install, "Label", Inset(8), "Install", 42, kWhite, true);
  banner->SetActive(false);

  // The interstitial covers the screen; a tap opens the app (and closes
  // it), the close control only closes it.
  SceneObject* inter = ButtonObject(world, cross, "interstitial", Fill(), "art/bg_loading.png", kWhite);
  Picture(Object(world, inter, "Icon", Centred(540, 820, 520, 520)), "", kWhite);
  SceneObject* inter_name = Object(world, inter, "Name", Centred(540, 1180, 960, 120));
  AddText(inter_name, "", 84, kWhite, engine::Text::Align::Center, true);
  SceneObject* inter_badge = Object(world, inter, "AdBadge", Box(48, 60, 200, 60));
  Passive(AddImage(inter_badge, "art/button.png", kGold));
  Label(world, inter_badge, "Label", Fill(), "Ad", 36, kText, true);
  SceneObject* inter_install = Object(world, inter, "Install", Centred(540, 1420, 560, 140));
  Passive(AddImage(inter_install, "art/button.png", kOrange));
  Label(world, inter_install, "Label", Inset(10), "Install", 56, kWhite, true);
  // The close control sits in the top bar's middle, over the title of the
  // screen below and clear of the buttons in its corners (more games,
  // settings): a tap meant for one of those is never taken for closing, and
  // a second tap after closing lands on the title, which takes none.
  SceneObject* close = ButtonObject(world, inter, "CloseButton", Box(kInterCloseX, kInterCloseY, kInterCloseW, kInterCloseH),
                                   "art/button.png", Color{1, 1, 1, 0.2f});
  Passive(Picture(Object(world, close, "Icon", {{0, 0.5f}, {0, 0.5f}, {50, 0}, {44, 44}}), "art/icon_close.png", kWhite));
  Label(world, close, "Label", {{0, 0}, {1, 1}, {38, 0}, {-100, 0}}, "Close", 40, kWhite, true);
  OnClick(close).AddSetActive(inter, false);
  inter->SetActive(false);

  promo->banner = banner;
  promo->interstitial = inter;
}

}  // namespace app::scene
