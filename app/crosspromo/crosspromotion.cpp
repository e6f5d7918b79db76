#include "app/crosspromo/crosspromotion.h"

#include "app/shell/singleton.h"
#include "app/shell/bellwick_manager.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace app {

void Crosspromotion::Awake() {
  RegisterInstance(instance, *this);
}

void Crosspromotion::Fill(engine::GameObject& target, int r) const {
  if (engine::GameObject* picture = target.GetChild(0))
    if (auto* image = picture->GetComponent<engine::Image>()) image->sprite = sprites[static_cast<std::size_t>(r)];
  if (engine::GameObject* label = target.GetChild(1))
    if (auto* text = label->GetComponent<engine::Text>())
      text->text = static_cast<std::size_t>(r) < names.size() ? names[static_cast<std::size_t>(r)] : std::string();
}

void Crosspromotion::ShowBanner() {
  const int n = static_cast<int>(sprites.size());
  if (n < 1) {
    engine::Log::Warning("NO IMAGE FOR BANNER");
    return;
  }
  if (!banner) return;
  const int r = engine::Random::Range(0, n);
  Fill(*banner, r);
  banner->SetActive(true);
  if (auto* button = banner->GetComponent<engine::Button>()) {
    button->onClick.RemoveAllListeners();
    engine::Ref<Crosspromotion> self(this);
    button->onClick.AddListener([self, r] {
      if (self) self->OpenURLBanner(r);
    });
  }
  if (BellwickManager::Instance && BellwickManager::Instance->BannerBG) BellwickManager::Instance->BannerBG->SetActive(false);
}

void Crosspromotion::HideBanner() {
  if (banner) banner->SetActive(false);
}

void Crosspromotion::ShowInterstitial() {
  const int n = static_cast<int>(sprites.size());
  if (n < 1) {
    engine::Log::Warning("NO IMAGE FOR INTERSTITIAL");
    return;
  }
  if (!interstitial) return;
  const int r = engine::Random::Range(0, n);
  Fill(*interstitial, r);
  interstitial->SetActive(true);
  if (auto* button = interstitial->GetComponent<engine::Button>()) {
    button->onClick.RemoveAllListeners();
    engine::Ref<Crosspromotion> self(this);
    button->onClick.AddListener([self, r] {
      if (self) self->OpenURLInter(r);
    });
    engine::Ref<engine::GameObject> target = interstitial;
    button->onClick.AddListener([target] {
      if (target) target->SetActive(false);
    });
  }
}

void Crosspromotion::Open(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) {
    engine::Log::Warning("No catalogue entry " + std::to_string(index) + " to open");
    return;
  }
  engine::Application::OpenURL(data[static_cast<std::size_t>(index)].link);
}

void Crosspromotion::OpenURLBanner(int index) { Open(index); }
void Crosspromotion::OpenURLInter(int index) { Open(index); }
void Crosspromotion::OpenURLSettings(int index) { Open(index); }
void Crosspromotion::OpenURL(int index) { Open(index); }

void Crosspromotion::Reflect(engine::Reflector& r) {
  r.Object("banner", banner);
  r.Object("interstitial", interstitial);
  using engine::Args;
  r.Operation("ShowBanner", "", [this](const Args&) { ShowBanner(); });
  r.Operation("HideBanner", "", [this](const Args&) { HideBanner(); });
  r.Operation("ShowInterstitial", "", [this](const Args&) { ShowInterstitial(); });
  r.Operation("OpenURLBanner", "index", [this](const Args& a) { OpenURLBanner(a.Int(0)); });
  r.Operation("OpenURLInter", "index", [this](const Args& a) { OpenURLInter(a.Int(0)); });
  r.Operation("OpenURLSettings", "index", [this](const Args& a) { OpenURLSettings(a.Int(0)); });
  r.Operation("OpenURL", "index", [this](const Args& a) { OpenURL(a.Int(0)); });
}

}  // namespace app
