#include "app/crosspromo/crosspromotion.h"

#include <thread>

#include "app/crosspromo/catalogue_read.h"
#include "app/crosspromo/cross_promo_populate.h"
#include "app/crosspromo/media_budget.h"
#include "app/crosspromo/media_cache.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/singleton.h"
#include "engine/base/log.h"
#include "engine/base/json_error.h"
#include "engine/base/log_text.h"
#include "engine/core/background_work.h"
#include "engine/core/local_clock.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/storage/files.h"
#include "engine/storage/preferences.h"
#include "engine/ui/image_decoder.h"
#include "engine/ui/picture_decode.h"
#include "engine/ui/missing_picture.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

using engine::EscapeForLog;
using engine::Log;

}  // namespace

std::string Crosspromotion::ServerAddress() const {
  const std::string server = engine::WithoutTrailingSlashes(settings.server);
  return server + "/crosspromo/" + engine::Application::PackageId() + ".json";
}

void Crosspromotion::Awake() { RegisterInstance(instance, *this); }

bool Crosspromotion::CatalogueIsRecent() {
  using engine::Preferences;
  const std::string& version = engine::Application::Version();
  if (!Preferences::HasKey("version") || Preferences::GetString("version") != version) {
    Preferences::DeleteKey("crossdate");
    Preferences::SetString("version", version);
  }
  std::optional<std::string> crossdate;
  if (Preferences::HasKey("crossdate")) crossdate = Preferences::GetString("crossdate");
  const bool recent = IsRecent(crossdate, engine::LocalClock::Now());
  if (recent) Log::Info("Crosspromo data is recent");
  return recent;
}

void Crosspromotion::Start() {
  const std::string& dir = engine::Application::PersistentDataPath();
  ReplaceLinkedFolder(dir + "/images");
  ReplaceLinkedFolder(dir + "/videos");
  // Temporary files of writes that a kill interrupted.
  engine::CleanStaleTemporaries(dir);
  engine::CleanStaleTemporaries(dir + "/images");
  engine::CleanStaleTemporaries(dir + "/videos");
  media_budget_.Measure(dir, settings.MediaLimits());
  StartRoutine(GetFile(CatalogueIsRecent()));
}

engine::Routine Crosspromotion::GetFile(bool local) {
  const std::string dir = engine::Application::PersistentDataPath();
  std::string text;
  if (!local) {
    www = engine::WebRequest::Get(ServerAddress());
    www->SetMaxBytes(static_cast<std::size_t>(settings.catalogue_max_bytes));
    co_await www->Send();
    if (www->result() == engine::WebResult::ConnectionError) {
      Log::Info(www->error());
      Log::Warning("JSON DOWNLOAD ERROR, TRYING AGAIN in 10s...");
      www.reset();
      co_await engine::WaitForSeconds(10);
      StartRoutine(GetFile(false));
      co_return;
    }
    // An error status's body is taken too: it fails to parse below unless
    // it is a catalogue.
    text = www->text();
    www.reset();
  }
  // Read, parsed and its media looked for on a worker: a big catalogue is
  // megabytes of text and thousands of files, which would hold the window.
  auto job = engine::WorkerJob<CatalogueCheck>::Start(
      [text = std::move(text), cache = local ? CacheDocumentPath(dir) : std::string(), dir] {
        return CheckCatalogue(text, cache, dir);
      });
  while (!job->Poll()) co_await engine::NextFrame();
  CatalogueCheck& check = job->result();
  if (check.read_error) {
    Log::Warning("Error: " + *check.read_error);
    Log::Warning("Will try to download again");
    json.reset();
    Log::Warning("JSON IS NULL, TRYING AGAIN in 10s...");
    co_await engine::WaitForSeconds(10);
    StartRoutine(GetFile(false));
    co_return;
  }
  json = std::move(check.text);
  if (check.parse_error) {
    Log::Error(*check.parse_error);
    co_return;
  }
  data = std::move(check.data);
  media_budget_.ForgetRefusals();
  // Thousands of fetches are started over several frames on the real clock.
  engine::FrameSlice slice;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const AppData& app = data[i];
    if (check.icon_missing[i]) downloadImage(*app.icon, *app.iconLocal);
    if (check.video_missing[i]) downloadImage(*app.video, *app.videoLocal);
    if (slice.Spent()) co_await engine::NextFrame();
  }
  json = std::move(check.cache_text);
  job.reset();
  // Replaced atomically: a torn document would leave the catalogue empty
  // for as long as "crossdate" stays recent.
  std::string error;
  if (!SaveCacheFile(CacheDocumentPath(dir), *json, true, &error)) {
    Log::Error(error);
    co_return;
  }
  engine::Preferences::SetString("crossdate", engine::LocalClock::Format(engine::LocalClock::Now()));
  StartRoutine(LoadCrosspromos());
}

engine::Routine Crosspromotion::LoadCrosspromos() {
  co_await engine::WaitForSeconds(3);
  if (!json) {
    StartRoutine(GetFile(false));
    co_return;
  }
  // Parsed and its icon files read on a worker: a big catalogue is
  // thousands of files, which would hold the window for as long. What it
  // found is applied here, entry by entry, as if read now.
  auto read = engine::WorkerJob<CatalogueRead>::Start(
      [text = *json, dir = engine::Application::PersistentDataPath(),
       max = static_cast<std::size_t>(settings.icon_max_bytes)] { return ReadCatalogue(text, dir, max); });
  while (!read->Poll()) co_await engine::NextFrame();
  CatalogueRead& found = read->result();
  if (found.error) {
    Log::Error(*found.error);
    co_return;
  }
  data = std::move(found.data);
  std::vector<PendingIcon> icons;
  for (std::size_t i = 0; i < data.size(); ++i) {
    names.push_back(data[i].name.value_or(""));
    sprites.emplace_back();
    ConvertTexture(static_cast<int>(i), data[i].iconLocal.value_or(""), found.icons[i], icons);
  }
  read.reset();
  // Decoded on workers, a few at a time, while the frames go on (on the
  // virtual clock each decode is waited for in its frame). Decodes that
  // end as fast as they start are taken for a share of a frame at most.
  constexpr std::size_t kDecodesAtOnce = 4;
  std::size_t started = 0, finished = 0;
  engine::FrameSlice slice;
  while (finished < icons.size()) {
    for (; started < icons.size() && started - finished < kDecodesAtOnce; ++started)
      icons[started].decode = engine::PictureDecode::Start(*icons[started].bytes);
    const std::size_t before = finished;
    while (finished < started && icons[finished].decode->Poll()) {
      ShowDecoded(icons[finished]);
      icons[finished++] = {};  // its pixels go: the sprite keeps the file's bytes
    }
    if (finished == before && !engine::BackgroundWork::ExactFrames() && !slice.Spent()) {
      // On the real clock the decoders are waited for within the frame's
      // share, not a frame each: four decodes a frame would take a minute
      // for a big catalogue.
      std::this_thread::yield();
      continue;
    }
    if (finished == before || slice.Spent()) co_await engine::NextFrame();
  }
  if (CrossPromoPopulate* builder = CrossPromoPopulate::instance.Get())
    builder->StartRoutine(builder->GetItems());
}

engine::Routine Crosspromotion::RetryLoadCrossPromo() {
  sprites.clear();
  names.clear();
  co_await engine::WaitForSeconds(10);
  StartRoutine(LoadCrosspromos());
}

void Crosspromotion::ConvertTexture(int index, std::string path, IconRead& read, std::vector<PendingIcon>& icons) {
  std::optional<std::string> bytes = loadImage(path, read);
  if (!bytes && (media_budget_.WasRefused(path) || media_budget_.Full())) {
    // The media cache is full: the entry shows the missing picture, as an
    // icon that will not decode does, and the load completes instead of
    // reloading the whole catalogue every few seconds for a file the cache
    // will not take.
    sprites[static_cast<std::size_t>(index)] = SpriteFromTexture2D(engine::MissingPicture());
    return;
  }
  if (!bytes) {
    Log::Warning("IMG IS NULL");
    return;
  }
  icons.push_back(PendingIcon{static_cast<std::size_t>(index), std::move(path),
                              std::make_shared<const std::string>(std::move(*bytes)), nullptr});
}

void Crosspromotion::ShowDecoded(const PendingIcon& icon) {
  const std::shared_ptr<const engine::PixelImage>& decoded = icon.decode->image();
  if (decoded) {
    // Drawn from the file's bytes, decoded again only while in view (a
    // thousand icons' pixels would be held for a panel that may never open).
    if (icon.index < sprites.size())
      sprites[icon.index] = engine::SpriteFromEncoded("icon", icon.bytes, decoded->width, decoded->height, 0.5f, 0.5f, 100);
    return;
  }
  // Bytes that arrived but are no sane picture (an error page saved as the
  // icon, a picture that inflates far beyond its size or takes too long)
  // still give the entry its display image, drawn as the missing picture:
  // the load completes instead of reloading all run.
  Log::Warning("Cannot decode " + EscapeForLog(icon.path) + ": " + icon.decode->error());
  if (icon.index < sprites.size()) sprites[icon.index] = SpriteFromTexture2D(engine::MissingPicture());
}

engine::Sprite Crosspromotion::SpriteFromTexture2D(std::shared_ptr<const engine::PixelImage> texture) {
  // Read before the call, because texture is moved from in the same argument list and the order in
  // which arguments are evaluated is not fixed.
  const auto w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
  return engine::SpriteCreate("icon", std::move(texture), 0, 0, w, h, 0.5f, 0.5f, 100);
}

void Crosspromotion::downloadImage(std::string url, std::string pathToSaveImage) {
  StartRoutine(_downloadImage(std::move(url), std::move(pathToSaveImage)));
}

engine::Routine Crosspromotion::_downloadImage(std::string url, std::string savePath) {
  if (const std::string refusal = media_budget_.RefuseFetch(FolderOf(savePath)); !refusal.empty()) {
    if (media_budget_.FirstTimeSaid(refusal)) Log::Warning("Not fetching " + EscapeForLog(url) + ": " + refusal);
    media_budget_.Refused(savePath);
    co_return;
  }
  media_budget_.FetchStarted();
  auto request = engine::WebRequest::Get(url);
  const bool video = FolderOf(savePath) == engine::Application::PersistentDataPath() + "/videos";
  request->SetMaxBytes(static_cast<std::size_t>(video ? settings.video_max_bytes : settings.icon_max_bytes));
  co_await request->Send();
  media_budget_.FetchEnded();
  if (request->result() == engine::WebResult::ConnectionError || request->result() == engine::WebResult::ProtocolError) {
    // Two sentences, apart: "... disabled in libcurl; URL: http://...".
    Log::Error(request->error() + "; URL: " + EscapeForLog(url));
  } else {
    saveImage(savePath, request->bytes());
  }
}

void Crosspromotion::saveImage(const std::string& path, const std::string& imageBytes) {
  std::string error;
  const std::string folder = FolderOf(path);
  error = media_budget_.RefuseSave(folder.empty() ? "." : folder, imageBytes.size());
  bool ok = error.empty();
  if (ok && !folder.empty()) {
    const std::string& dir = engine::Application::PersistentDataPath();
    if (folder == dir + "/images" || folder == dir + "/videos") ReplaceLinkedFolder(folder);
    ok = engine::CreateDirectories(folder, &error);
  }
  // Replaced atomically too: a kill mid-write leaves no torn icon that
  // would be taken as cached at the next start.
  if (ok) ok = SaveCacheFile(path, imageBytes, false, &error);
  if (ok) media_budget_.Saved(imageBytes.size());
  if (!ok) {
    // A file this disk will not take (refused by the budget, or a write
    // that failed) would fail again all run: its entry is shown without
    // its picture instead of reloading the catalogue for it.
    media_budget_.Refused(path);
    Log::Warning("Failed To Save Data to: " + EscapeForLog(Backslashed(path)));
    Log::Warning("Error: " + EscapeForLog(error));
  }
}

std::optional<std::string> Crosspromotion::loadImage(const std::string& path, IconRead& read) {
  switch (read.outcome) {
    case IconRead::Outcome::NoFolder:
      Log::Warning("Directory does not exist: " + EscapeForLog(path));
      return std::nullopt;
    case IconRead::Outcome::NoFile:
      Log::Info("File does not exist");
      return std::nullopt;
    case IconRead::Outcome::Unreadable:
      Log::Warning("Failed To Load Data from: " + EscapeForLog(Backslashed(path)));
      Log::Warning("Error: " + EscapeForLog(read.error));
      return std::nullopt;
    case IconRead::Outcome::Read:
      break;
  }
  return std::move(read.bytes);
}

void Crosspromotion::Fill(engine::SceneObject& target, int r) const {
  const auto i = static_cast<std::size_t>(r);
  if (engine::SceneObject* picture = target.GetChild(0))
    if (auto* image = picture->GetComponent<engine::Image>()) image->SetSprite(i < sprites.size() ? sprites[i] : nullptr);
  if (engine::SceneObject* label = target.GetChild(1))
    if (auto* text = label->GetComponent<engine::Text>()) text->SetText(i < names.size() ? names[i] : std::string());
}

bool Crosspromotion::ShowHouseAd(engine::Ref<engine::SceneObject>& ad, const char* no_icons_warning,
                                 bool closes_on_tap) {
  const int n = static_cast<int>(sprites.size());
  if (n < 1) {
    Log::Warning(no_icons_warning);
    return false;
  }
  if (!ad) return false;
  const int r = engine::Random::Range(0, n);
  Fill(*ad, r);
  ad->SetActive(true);
  if (auto* button = ad->GetComponent<engine::Button>()) {
    button->onClick.RemoveAllListeners();
    engine::Ref<Crosspromotion> self(this);
    button->onClick.AddListener([self, r] {
      if (self) self->Open(r);
    });
    if (closes_on_tap) button->onClick.AddSetActive(ad.Get(), false);
  }
  return true;
}

void Crosspromotion::ShowBanner() {
  // The background is switched off only if a banner was really shown.
  if (ShowHouseAd(banner, "NO IMAGE FOR BANNER", false) && BellwickManager::Instance &&
      BellwickManager::Instance->BannerBG)
    BellwickManager::Instance->BannerBG->SetActive(false);
}

void Crosspromotion::HideBanner() {
  if (banner) banner->SetActive(false);
}

void Crosspromotion::ShowInterstitial() { ShowHouseAd(interstitial, "NO IMAGE FOR INTERSTITIAL", true); }

void Crosspromotion::Open(int index) const {
  // The index may come from an operation's argument as well as from a button, so it can be any
  // number. Negative values are tested before the cast, which would turn them into huge ones.
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) {
    Log::Warning("No catalogue entry " + std::to_string(index) + " to open");
    return;
  }
  const std::string link = data[static_cast<std::size_t>(index)].link.value_or("");
  // A catalogue from the network may name any address; only the web's and
  // the store's go to the system opener (never file:, a desktop entry's...).
  if (!IsOpenableLink(link)) {
    Log::Warning("Not opening the catalogue link " + engine::QuoteForMessage(link) +
                 ": only http, https and market addresses are opened");
    return;
  }
  engine::Application::OpenURL(link);
}

// All four names lead to Open. The panel's two lists use OpenURLSettings and OpenURL, while taps
// on house ads call Open directly.
void Crosspromotion::OpenURLBanner(int index) { Open(index); }
void Crosspromotion::OpenURLInter(int index) { Open(index); }
void Crosspromotion::OpenURLSettings(int index) { Open(index); }
void Crosspromotion::OpenURL(int index) { Open(index); }

void Crosspromotion::Reflect(engine::Reflector& r) {
  r.Object("banner", banner);
  r.Object("interstitial", interstitial);
  r.Value("data", [this] { return std::to_string(data.size()) + " apps"; });
  r.Value("sprites", [this] {
    std::string out;
    for (const auto& s : sprites) out += s ? "I" : "-";
    return out;
  });
  r.Value("names", [this] {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  });
}

}  // namespace app
