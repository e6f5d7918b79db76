/*
 * Builds the two button lists from the controller's data and sprites. GetItems empties the panels,
 * shuffles the catalogue indexes and has MakeButton fill both lists, pausing between entries when
 * the frame's share is spent. One missing icon is enough to start the controller's reload, which
 * ends by running GetItems again; otherwise the build is logged as complete. The scroll position
 * is set last, by a routine of its own.
 */
#include "app/crosspromo/cross_promo_populate.h"

#include <numeric>
#include <vector>

#include "app/crosspromo/crosspromotion.h"
#include "app/shell/singleton.h"
#include "engine/base/log.h"
#include "engine/core/background_work.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

// A null parent is skipped, so an unset panel or a tag that finds nothing needs no test at the
// call.
void DestroyChildren(engine::World& world, engine::SceneObject* parent) {
  if (!parent) return;
  for (const auto& child : parent->children()) world.Destroy(child.get());
}

// The first label of the object itself, then of its descendants in order.
engine::Text* FirstText(engine::SceneObject& object) {
  if (auto* text = object.GetComponent<engine::Text>()) return text;
  for (const auto& child : object.children())
    if (engine::Text* text = FirstText(*child)) return text;
  return nullptr;
}

}  // namespace

// The controller finds the builder through this instance when its icons are loaded.
void CrossPromoPopulate::Awake() { RegisterInstance(instance, *this); }

bool CrossPromoPopulate::MakeButton(engine::SceneObject& parent, int i, bool settings_list) {
  Crosspromotion& promo = *Crosspromotion::instance;
  const auto index = static_cast<std::size_t>(i);
  // A catalogue loaded again while the lists were being built may be shorter.
  if (index >= promo.data.size()) return true;
  engine::SceneObject* copy = world().Instantiate(*appbutton, &parent);
  // An entry without a sprite still gets its button, label and link; only the picture is left as
  // the template has it.
  bool has_icon = index < promo.sprites.size() && promo.sprites[index];
  if (has_icon) {
    engine::SceneObject* frame = copy->GetChild(0);
    engine::SceneObject* picture = frame ? frame->GetChild(0) : nullptr;
    if (auto* image = picture ? picture->GetComponent<engine::Image>() : nullptr) image->SetSprite(promo.sprites[index]);
  }
  if (auto* button = copy->GetComponent<engine::Button>()) {
    // The listener holds a Ref and tests it at the click, because the button may outlive the
    // controller. It also keeps the catalogue index, not the shuffled place, so the click opens
    // the entry shown.
    engine::Ref<Crosspromotion> target = Crosspromotion::instance;
    if (settings_list)
      button->onClick.AddListener([target, i] {
        if (target) target->OpenURLSettings(i);
      });
    else
      button->onClick.AddListener([target, i] {
        if (target) target->OpenURL(i);
      });
  }
  if (engine::Text* label = FirstText(*copy)) label->SetText(promo.data[index].name.value_or(""));
  return has_icon;
}

engine::Routine CrossPromoPopulate::GetItems() {
  co_await engine::WaitForSeconds(0.1);
  engine::World& w = world();
  DestroyChildren(w, panelCrossPromo.Get());
  DestroyChildren(w, panelCrossButton.Get());
  DestroyChildren(w, w.FindWithTag("cp_panel"));

  engine::Ref<Crosspromotion> promo = Crosspromotion::instance;
  // The emptiness test must come before front(), which is undefined on an empty vector.
  if (!promo || promo->data.empty() || !promo->data.front().icon) {
    // No catalogue entries, or a first entry without any icon value.
    engine::Log::Warning("DATA NULL");
  } else if (appbutton && panelCrossPromo && panelCrossButton) {
    const int n = static_cast<int>(promo->data.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Each place k swaps with a random place from k to n - 1. With n = 3, the first step draws
    // from 0 to 2, the second from 1 to 2, and the last can only swap with itself.
    for (int k = 0; k < n; ++k) {
      const int j = engine::Random::Range(k, n);
      std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(j)]);
    }
    bool missing = false;
    // Thousands of buttons are built over several frames on the real clock,
    // so the window keeps drawing (all in this frame with exact frames).
    engine::FrameSlice slice;
    for (const int i : order) {
      // Both lists take the same index in the same pass, which gives them one common order.
      if (!MakeButton(*panelCrossPromo, i, true)) missing = true;
      if (!MakeButton(*panelCrossButton, i, false)) missing = true;
      if (slice.Spent()) {
        co_await engine::NextFrame();
        // The catalogue or the lists went while waiting: nothing to finish.
        if (!promo || !appbutton || !panelCrossPromo || !panelCrossButton) co_return;
      }
    }
    if (missing) {
      engine::Log::Warning("RETRY CROSSPROMO");
      // Started on the controller, so the reload is its routine and not this component's. It
      // clears the sprites and names and waits before loading; the lists built here stay up until
      // the next GetItems empties them.
      promo->StartRoutine(promo->RetryLoadCrossPromo());
    } else {
      engine::Log::Info("CrossPromo Complete");
    }
  }
  // Reached with or without entries, but not when the build was given up during a wait.
  StartRoutine(ScrollToLeft());
}

engine::Routine CrossPromoPopulate::ScrollToLeft() {
  co_await engine::WaitForSeconds(0.2);
  // Tested after the wait, since the scroll view may have gone in the meantime.
  if (buttonScrollRect)
    if (auto* scroll = buttonScrollRect->GetComponent<engine::ScrollRect>()) scroll->SetHorizontalNormalizedPosition(1);
}

void CrossPromoPopulate::Reflect(engine::Reflector& r) {
  r.Object("appbutton", appbutton);
  r.Object("panelCrossPromo", panelCrossPromo);
  r.Object("panelCrossButton", panelCrossButton);
  r.Object("buttonScrollRect", buttonScrollRect);
}

}  // namespace app
