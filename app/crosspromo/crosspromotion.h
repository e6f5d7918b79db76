#pragma once
// The cross-promotion controller: loads the maker's catalogue (from the
// cache document while it is recent, else from the maker's server), keeps
// its icons and videos in the media cache, turns the icons into display
// lists parallel to the catalogue, and has the more-apps panel built. It
// also shows the house banner and house interstitial and opens the links.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/crosspromo/app_data.h"
#include "app/crosspromo/catalogue_read.h"
#include "app/crosspromo/catalogue_settings.h"
#include "app/crosspromo/media_budget.h"
#include "engine/core/component.h"
#include "engine/net/web_request.h"
#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"

namespace engine {
class PictureDecode;
}  // namespace engine

namespace app {

class Crosspromotion : public engine::Component {
public:
  CT_COMPONENT(Crosspromotion)
  static inline engine::Ref<Crosspromotion> instance;

  std::vector<AppData> data;             // the catalogue, in document order
  std::vector<engine::Sprite> sprites;   // sprites[i]: data[i]'s icon (the missing picture when it will not decode), or none
  std::vector<std::string> names;        // names[i]: data[i]'s name
  engine::Ref<engine::SceneObject> banner;
  engine::Ref<engine::SceneObject> interstitial;
  CatalogueSettings settings;  // read at start

  // Empties the lists, waits 10 s and loads the cached icons again.
  engine::Routine RetryLoadCrossPromo();
  // Fetches url into the media cache at pathToSaveImage, on its own.
  void downloadImage(std::string url, std::string pathToSaveImage);

  void ShowBanner();
  void HideBanner();
  void ShowInterstitial();
  void OpenURLBanner(int index);
  void OpenURLInter(int index);
  void OpenURLSettings(int index);
  void OpenURL(int index);

  // The catalogue's address on the maker's server.
  std::string ServerAddress() const;

  void Awake() override;
  void Start() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&Crosspromotion::ShowBanner>,
      engine::Op<&Crosspromotion::HideBanner>,
      engine::Op<&Crosspromotion::ShowInterstitial>,
      engine::Op<&Crosspromotion::OpenURLBanner, "index">,
      engine::Op<&Crosspromotion::OpenURLInter, "index">,
      engine::Op<&Crosspromotion::OpenURLSettings, "index">,
      engine::Op<&Crosspromotion::OpenURL, "index">,
      engine::Op<&Crosspromotion::RetryLoadCrossPromo>>;

private:
  engine::Routine GetFile(bool local);
  engine::Routine LoadCrosspromos();
  engine::Routine _downloadImage(std::string url, std::string savePath);
  // An icon read from the media cache, waiting for its decode.
  struct PendingIcon {
    std::size_t index;
    std::string path;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<engine::PictureDecode> decode;
  };
  // Takes data[index]'s icon file, as read, for decoding ("IMG IS NULL"
  // when there is none).
  void ConvertTexture(int index, std::string path, IconRead& read, std::vector<PendingIcon>& icons);
  void ShowDecoded(const PendingIcon& icon);
  static engine::Sprite SpriteFromTexture2D(std::shared_ptr<const engine::PixelImage> texture);
  void saveImage(const std::string& path, const std::string& imageBytes);
  // The bytes of the icon file at path as read, after the line that says
  // why when there are none.
  std::optional<std::string> loadImage(const std::string& path, IconRead& read);
  // Applies the freshness rule; true when the cached catalogue is recent.
  static bool CatalogueIsRecent();
  void Open(int index) const;
  void Fill(engine::SceneObject& target, int r) const;
  // Shows a random catalogue entry on the house ad `ad`, whose tap opens its
  // link (and, with closes_on_tap, hides the ad). False, after the warning
  // when the catalogue has no icons, when nothing is shown.
  bool ShowHouseAd(engine::Ref<engine::SceneObject>& ad, const char* no_icons_warning, bool closes_on_tap);

  std::unique_ptr<engine::WebRequest> www;
  std::optional<std::string> json;
  MediaBudget media_budget_;
};

}  // namespace app
