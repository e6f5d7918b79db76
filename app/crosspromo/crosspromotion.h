#pragma once
// The cross-promotion controller: the maker's catalogue in display lists,
// the house banner and the house interstitial, and the link openers.
#include <string>
#include <vector>

#include "app/crosspromo/app_data.h"
#include "engine/core/component.h"
#include "engine/ui/sprite.h"

namespace app {

class Crosspromotion : public engine::Component {
public:
  CT_COMPONENT(Crosspromotion)
  static inline engine::Ref<Crosspromotion> instance;

  engine::Ref<engine::GameObject> banner;
  engine::Ref<engine::GameObject> interstitial;
  std::vector<AppData> data;
  std::vector<engine::Sprite> sprites;
  std::vector<std::string> names;

  void ShowBanner();
  void HideBanner();
  void ShowInterstitial();
  void OpenURLBanner(int index);
  void OpenURLInter(int index);
  void OpenURLSettings(int index);
  void OpenURL(int index);

  void Awake() override;
  void Reflect(engine::Reflector& r) override;

private:
  void Open(int index) const;
  void Fill(engine::GameObject& target, int r) const;
};

}  // namespace app
