/*
 * Derives where the catalogue and its media are stored, writes those files, and judges links and
 * the catalogue's age. Names from the catalogue pass through SafeFileName before they become part
 * of a path, and of an icon address only a known picture extension is kept. AssignLocalPaths
 * applies both to a whole list, overwriting the local paths it held. The functions share no state,
 * so they can be called in any order.
 */
#include "app/crosspromo/media_cache.h"

#include <cctype>
#include <chrono>

#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace app {

std::string CacheDocumentPath(const std::string& data_dir) { return data_dir + "/crosspromo.json"; }

namespace {
std::string Join(const std::string& dir, const std::string& rest) {
  if (dir.empty()) return rest;
  return dir.back() == '/' ? dir + rest : dir + "/" + rest;
}
}  // namespace

std::string IconPath(const std::string& data_dir, std::string_view name, std::string_view icon_url) {
  std::string file = SafeFileName(name) + AddressExtension(icon_url);
  return Join(data_dir, "images/" + SafeFileName(file));
}

std::string VideoPath(const std::string& data_dir, std::string_view name) {
  return Join(data_dir, "videos/" + SafeFileName(name) + ".mp4");
}

namespace {
// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

std::string AddressExtension(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  const std::size_t slash = address.rfind('/');
  const std::size_t dot = address.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  const std::string_view extension = address.substr(dot);
  // The sizes must match too, or ".pngx" would pass as ".png".
  for (const std::string_view picture : {".png", ".jpg", ".jpeg"})
    if (extension.size() == picture.size() && StartsWithNoCase(extension, picture)) return std::string(extension);
  return {};
}

std::string IconLocal(const std::string& data_dir, const AppData& app) {
  return HasText(app.icon) ? IconPath(data_dir, app.name.value_or(""), *app.icon) : std::string();
}

std::string VideoLocal(const std::string& data_dir, const AppData& app) {
  return HasText(app.video) ? VideoPath(data_dir, app.name.value_or("")) : std::string();
}

void AssignLocalPaths(const std::string& data_dir, std::vector<AppData>& apps) {
  for (AppData& app : apps) {
    // An entry without an icon gets no value rather than an empty path.
    app.iconLocal = HasText(app.icon) ? std::optional(IconLocal(data_dir, app)) : std::nullopt;
    app.videoLocal = HasText(app.video) ? std::optional(VideoLocal(data_dir, app)) : std::nullopt;
  }
}

bool IsOpenableLink(std::string_view link) {
  for (const std::string_view scheme : {"http://", "https://", "market://"})
    if (StartsWithNoCase(link, scheme) && link.size() > scheme.size()) return true;
  return false;
}

std::string SafeFileName(std::string_view name) {
  if (name.empty()) return "_";
  std::string out(name);
  bool only_dots = true;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so UTF-8 names survive.
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) c = '_';
    if (c != '.') only_dots = false;
  }
  // Without this, "." or ".." would name a folder; ".." becomes "__".
  if (only_dots) out.assign(out.size(), '_');
  return out;
}

bool SaveCacheFile(const std::string& path, std::string_view bytes, bool durable, std::string* error) {
  using engine::Durability;
  if (!engine::WriteFileAtomic(path, bytes, durable ? Durability::PowerLoss : Durability::ProcessCrash, error))
    return false;
  std::string shown;
  // The folder part of the path has not been through SafeFileName here, so control characters are
  // masked to keep the trace on one line.
  for (const char c : path) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  engine::Log::Trace("cache write " + shown + " (" + std::to_string(bytes.size()) + " bytes)");
  return true;
}

std::string Backslashed(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool IsRecent(const std::optional<std::string>& crossdate, engine::LocalClock::TimePoint now) {
  if (!crossdate) return false;
  const auto stamp = engine::LocalClock::Parse(*crossdate);
  if (!stamp) return false;
  using namespace std::chrono;
  // A stamp exactly 72 hours old still counts as recent.
  return now - *stamp <= days(3);
}

}  // namespace app
