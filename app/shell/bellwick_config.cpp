/*
 * Turns the configuration record's JSON text into a BellwickConfig and picks the ad units for the
 * running platform. LoadBellwickConfig reads the file, parses it, refuses unknown top-level fields
 * and then pulls the values through one Reader, whose ok flag decides at the end whether the
 * config is handed out. Clips go through LoadEntryClip whether they are read during the load or
 * later, so a failure is logged in the same form either way. A failed clip costs only its entry, a
 * malformed field the whole record.
 */
#include "app/shell/bellwick_config.h"

#include <nlohmann/json.hpp>

#include "engine/audio/clip.h"
#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/platform/application.h"
#include "engine/storage/files.h"

namespace app {
namespace {

using Json = nlohmann::json;

// Borrows the caller's path and error, so it must not outlive the LoadBellwickConfig call that
// made it.
struct Reader {
  const std::string& path;
  std::string* error;
  bool ok = true;

  // Only the first failure writes the message: with app_icon and ios_stat both of a wrong type,
  // the caller reads about app_icon. ok drops even when error is null.
  void Fail(const std::string& what) {
    if (ok && error) *error = path + ": " + what;
    ok = false;
  }

  // An absent field and one of a wrong type (null included) both give an empty string; only ok
  // tells them apart, which lets the caller read on and check once.
  std::string String(const Json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end()) return {};
    if (!it->is_string()) {
      Fail(std::string("field \"") + key + "\" must be a string");
      return {};
    }
    return it->get<std::string>();
  }

  // Stops at the first malformed entry and returns those before it; ok is false by then, so the
  // caller drops them with the record. Unknown keys inside an entry are ignored, and an empty
  // object gives an entry with volume 0 and no clip.
  std::vector<std::shared_ptr<AudioFile>> Entries(const Json& doc, const char* key, const std::string& assets,
                                                  bool streamed, ClipLoading loading) {
    std::vector<std::shared_ptr<AudioFile>> out;
    auto it = doc.find(key);
    if (it == doc.end()) return out;
    if (!it->is_array()) {
      Fail(std::string("field \"") + key + "\" must be an array");
      return out;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& e = (*it)[i];
      const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
      if (!e.is_object()) {
        Fail(where + " must be an object");
        return out;
      }
      auto entry = std::make_shared<AudioFile>();
      if (auto n = e.find("audioName"); n != e.end()) {
        // The comma operator runs Fail, which returns nothing, and then makes out the returned
        // value.
        if (!n->is_string()) return Fail(where + ".audioName must be a string"), out;
        entry->audioName = n->get<std::string>();
      }
      if (auto v = e.find("volume"); v != e.end()) {
        if (!v->is_number()) return Fail(where + ".volume must be a number"), out;
        entry->volume = v->get<float>();
      }
      if (auto l = e.find("isLooping"); l != e.end()) {
        if (!l->is_boolean()) return Fail(where + ".isLooping must be true or false"), out;
        entry->isLooping = l->get<bool>();
      }
      if (auto c = e.find("audioClip"); c != e.end()) {
        if (!c->is_string()) return Fail(where + ".audioClip must be a string"), out;
        entry->clipPath = assets + "/" + c->get<std::string>();
        entry->streamed = streamed;
        // Must be set before the load below: PendingClip copies it, and a failed load logs it, as
        // in "<path>: audioFiles[2]: <reason>".
        entry->recordPath = path + ": " + where;
        if (loading == ClipLoading::Now) {
          entry->audioClip = LoadEntryClip(entry->PendingClip());
          // Cleared even when the load failed, so the entry does not look like one whose clip is
          // still to be loaded.
          entry->clipPath.clear();
        }
      }
      out.push_back(std::move(entry));
    }
    return out;
  }
};

// Builds the document as the parser's own DOM builder does, but keeps where
// a syntax error is so the message can name the line and column.
class PositionedDom : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
  // false turns the base's exceptions off; errors arrive through parse_error instead.
  explicit PositionedDom(Json& doc) : json_sax_dom_parser(doc, false) {}
  // sax_parse calls this on the handler's own type, so it hides the base's version without being
  // virtual. It is a template because the parser reports syntax errors and out-of-range numbers
  // with different exception types.
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
    position_ = position;
    message_ = ex.what();
    id_ = ex.id;
    return false;
  }
  std::size_t position_ = 0;
  std::string message_;
  int id_ = 0;
};

// "" when text is one JSON document, else what is wrong and where.
std::string ParseDocument(const std::string& text, Json& doc) {
  // Comes before the parse, so its message wins over whatever the parser would say of the same
  // text.
  if (std::string nul = engine::NulByteMessage(text); !nul.empty()) return nul;
  PositionedDom dom(doc);
  if (Json::sax_parse(text, &dom) && dom.message_.empty()) return {};
  // A parse that failed without calling parse_error has left no position to name.
  if (dom.message_.empty()) return "malformed JSON";
  return engine::JsonSyntaxMessage(text, dom.position_, dom.message_, dom.id_);
}

}  // namespace

// Works on the copies in file and a local error string, touching no entry; the caller stores the
// returned clip itself.
std::shared_ptr<const engine::AudioClip> LoadEntryClip(const ClipFile& file) {
  std::string error;
  // The mixer's copy of a sound is its only one.
  auto clip = file.streamed ? engine::OpenStreamedClip(file.path, &error)
                            : engine::LoadClip(file.path, &error, engine::ClipCopy::HandToMixer);
  if (!clip) engine::Log::Error(file.recordPath + ": " + error);
  return clip;
}

bool CheckEntryClipFile(const ClipFile& file) {
  std::string error;
  if (engine::CheckClipFile(file.path, &error)) return true;
  engine::Log::Error(file.recordPath + ": " + error);
  return false;
}

std::shared_ptr<BellwickConfig> LoadBellwickConfig(const std::string& path, const std::string& assets_dir,
                                                   std::string* error, ClipLoading loading) {
  std::string text;
  std::string read_error;
  if (!engine::ReadFile(path, text, &read_error)) {
    if (error) *error = path + ": " + read_error;
    return nullptr;
  }
  Json doc;
  if (std::string why = ParseDocument(text, doc); !why.empty()) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  if (!doc.is_object()) {
    if (error) *error = path + ": the record must be a JSON object";
    return nullptr;
  }
  // Has to grow together with BellwickConfig and the reads below: a field missing here makes every
  // record that uses it fail. In return a misspelt "android_BANER" is reported instead of leaving
  // the banner unit silently empty.
  static const char* const kKnown[] = {
      "app_icon",   "android_APP_ID", "android_BANNER", "android_SPLASH", "android_INTER",   "android_REWARDED",
      "android_OPEN", "ios_APP_ID",   "ios_BANNER",     "ios_SPLASH",     "ios_INTER",       "ios_REWARDED",
      "ios_OPEN",   "linux_APP_ID", "linux_BANNER",   "linux_SPLASH",   "linux_INTER",     "linux_REWARDED",
      "linux_OPEN", "share_text_link", "android_stat",  "ios_stat",       "audioFiles",      "musicFiles"};
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    bool known = false;
    for (const char* k : kKnown) known = known || it.key() == k;
    if (!known) {
      // The name is the file's, not ours: quoted so it cannot break the line.
      if (error) *error = path + ": unknown field " + engine::QuoteForMessage(it.key());
      return nullptr;
    }
  }

  Reader r{path, error};
  auto config = std::make_shared<BellwickConfig>();
  const std::string icon = r.String(doc, "app_icon");
  // Without an icon name the sprite keeps its default value and no asset is looked up.
  if (!icon.empty()) config->app_icon = engine::SpriteFromAsset(icon);
  config->android_APP_ID = r.String(doc, "android_APP_ID");
  config->android_BANNER = r.String(doc, "android_BANNER");
  config->android_SPLASH = r.String(doc, "android_SPLASH");
  config->android_INTER = r.String(doc, "android_INTER");
  config->android_REWARDED = r.String(doc, "android_REWARDED");
  config->android_OPEN = r.String(doc, "android_OPEN");
  config->ios_APP_ID = r.String(doc, "ios_APP_ID");
  config->ios_BANNER = r.String(doc, "ios_BANNER");
  config->ios_SPLASH = r.String(doc, "ios_SPLASH");
  config->ios_INTER = r.String(doc, "ios_INTER");
  config->ios_REWARDED = r.String(doc, "ios_REWARDED");
  config->ios_OPEN = r.String(doc, "ios_OPEN");
  config->linux_APP_ID = r.String(doc, "linux_APP_ID");
  config->linux_BANNER = r.String(doc, "linux_BANNER");
  config->linux_SPLASH = r.String(doc, "linux_SPLASH");
  config->linux_INTER = r.String(doc, "linux_INTER");
  config->linux_REWARDED = r.String(doc, "linux_REWARDED");
  config->linux_OPEN = r.String(doc, "linux_OPEN");
  config->share_text_link = r.String(doc, "share_text_link");
  config->android_stat = r.String(doc, "android_stat");
  config->ios_stat = r.String(doc, "ios_stat");
  config->audioFiles = r.Entries(doc, "audioFiles", assets_dir, false, loading);
  config->musicFiles = r.Entries(doc, "musicFiles", assets_dir, true, loading);
  // Checked once, after all the reads. With ClipLoading::Now, clips may already have been loaded
  // for a record that is refused here.
  if (!r.ok) return nullptr;
  return config;
}

AdUnits PlatformAdUnits(const BellwickConfig& c) {
  const bool on_linux = engine::Application::PlatformName() == "LinuxPlayer";
  // The choice is made unit by unit: on Linux, an empty linux_BANNER beside a filled linux_INTER
  // gives the android banner and the linux interstitial.
  auto pick = [on_linux](const std::string& desktop, const std::string& android) {
    return on_linux && !desktop.empty() ? desktop : android;
  };
  // Filled by position, so the order must stay that of AdUnits' fields; they are all strings, and
  // a swap would still compile.
  return {pick(c.linux_BANNER, c.android_BANNER), pick(c.linux_INTER, c.android_INTER),
          pick(c.linux_REWARDED, c.android_REWARDED), pick(c.linux_OPEN, c.android_OPEN)};
}

}  // namespace app
