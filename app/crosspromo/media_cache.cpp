/*
 * Maps catalogue entries to file paths below the data folder, writes cache files, and judges links
 * and date stamps. IconPath and VideoPath both get their file name from CacheFileName, which keeps
 * an ordinary name and rewrites any other with a hash; AssignLocalPaths applies this to a whole
 * catalogue. No state is kept between calls, so the same folder, name and extension give the same
 * path on every run, which is how a later start finds its files again.
 */
#include "app/crosspromo/media_cache.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/storage/files.h"

namespace app {

std::string CacheDocumentPath(const std::string& data_dir) { return data_dir + "/crosspromo.json"; }

namespace {
// Adds a slash only when dir lacks one; an empty dir leaves rest as a relative path.
std::string Join(const std::string& dir, const std::string& rest) {
  if (dir.empty()) return rest;
  return dir.back() == '/' ? dir + rest : dir + "/" + rest;
}
}  // namespace

std::string IconPath(const std::string& data_dir, std::string_view name, std::string_view icon_url) {
  return Join(data_dir, "images/" + CacheFileName(name, AddressExtension(icon_url)));
}

std::string VideoPath(const std::string& data_dir, std::string_view name) {
  return Join(data_dir, "videos/" + CacheFileName(name, ".mp4"));
}

namespace {
// Only text is lowered before comparing, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

std::string AddressExtension(std::string_view address) {
  // The query and fragment go first, so that a dot or slash inside them is not mistaken for part
  // of the path: "/a.png?v=1.2" yields ".png".
  address = address.substr(0, address.find_first_of("?#"));
  const std::size_t slash = address.rfind('/');
  const std::size_t dot = address.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  const std::string_view extension = address.substr(dot);
  // Equal sizes plus a matching prefix make this a whole comparison, so ".pngx" fails. The
  // address's own case is kept: ".PNG" comes back as ".PNG".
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

// The name alone tells entries apart: two entries with the same name share one video file, and one
// icon file too when their extensions match. A missing name counts as an empty one.
void AssignLocalPaths(const std::string& data_dir, std::vector<AppData>& apps) {
  for (AppData& app : apps) {
    app.iconLocal = HasText(app.icon) ? std::optional(IconLocal(data_dir, app)) : std::nullopt;
    app.videoLocal = HasText(app.video) ? std::optional(VideoLocal(data_dir, app)) : std::nullopt;
  }
}

bool IsOpenableLink(std::string_view link) {
  for (const std::string_view scheme : {"http://", "https://", "market://"})
    if (StartsWithNoCase(link, scheme) && link.size() > scheme.size()) return true;
  return false;
}

namespace {

constexpr std::size_t kHashDigits = 16;

// FNV-1a, 64 bits: the same name gives the same file on every run.
std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// The length of the valid UTF-8 character at text[i], 0 when there is none.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  // The first byte fixes the length. 0x80 to 0xc1 and 0xf5 upwards cannot start a character and
  // give 0, as does a character cut off by the end of the text.
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                     : lead >= 0xf0 && lead < 0xf5                    ? 4
                                                                      : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
  return length;
}

bool IsUnsafe(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
}

// Whether the name ends as a changed name does ("~" and the hash's digits),
// which an ordinary name must not, so that it can never take the file of
// a changed one.
bool EndsLikeAChangedName(std::string_view name) {
  if (name.size() < kHashDigits + 1 || name[name.size() - kHashDigits - 1] != '~') return false;
  // Upper-case digits do not count, because CacheFileName writes its hash in lower case.
  for (const char c : name.substr(name.size() - kHashDigits))
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsOrdinary(std::string_view name, std::string_view extension) {
  if (name.empty() || name.size() + extension.size() > kMaxCacheFileName || EndsLikeAChangedName(name)) return false;
  // Refuses "." and "..", which would name a folder when the extension is empty.
  if (name.find_first_not_of('.') == std::string_view::npos) return false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharacterLength(name, i);
    // Testing the first byte is enough: the unsafe characters are all single bytes, and a longer
    // character starts at 0xc2 or above.
    if (length == 0 || IsUnsafe(name[i])) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string CacheFileName(std::string_view name, std::string_view extension) {
  if (IsOrdinary(name, extension)) return std::string(name) + std::string(extension);
  // Readable as far as it goes: unsafe bytes and broken characters as '_',
  // cut at a character's end; then the whole name's hash, which keeps two
  // names apart that read the same here.
  const std::size_t room = kMaxCacheFileName - extension.size() - kHashDigits - 1;
  // With ".png" the stem gets 120 - 4 - 16 - 1 = 99 bytes, so the finished name is at most 120.
  // The subtraction is unsigned, so extension has to stay short.
  std::string stem;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharacterLength(name, i);
    const bool bad = length == 0 || IsUnsafe(name[i]);
    // A broken byte is skipped singly, so reading picks up again at the next byte that starts a
    // character.
    const std::size_t take = bad ? 1 : length;
    if (stem.size() + take > room) break;
    if (bad)
      stem += '_';
    else
      stem.append(name.substr(i, take));
    i += take;
  }
  if (!stem.empty() && stem.find_first_not_of('.') == std::string::npos) stem.assign(stem.size(), '_');
  // Room for "~", 16 digits and the terminating zero; %016llx pads with zeros, which keeps the
  // length that EndsLikeAChangedName looks for.
  char hash[kHashDigits + 2];
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(NameHash(name)));
  return stem + hash + std::string(extension);
}

bool SaveCacheFile(const std::string& path, std::string_view bytes, bool durable, std::string* error) {
  using engine::Durability;
  if (!engine::WriteFileAtomic(path, bytes, durable ? Durability::PowerLoss : Durability::ProcessCrash, error))
    return false;
  std::string shown;
  // Control characters become '?' so that the trace stays on one line.
  for (const char c : path) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  engine::Log::Trace("cache write " + shown + " (" + std::to_string(bytes.size()) + " bytes)");
  return true;
}

void ReplaceLinkedFolder(const std::string& folder) {
  std::string error;
  // A false result with no error text means there was no link to remove, and nothing is logged.
  if (engine::RemoveSymbolicLink(folder, &error))
    engine::Log::Warning(engine::EscapeForLog(folder) +
                         " was a symbolic link: removed, the media cache keeps its files in a folder of its own");
  else if (!error.empty())
    engine::Log::Warning(engine::EscapeForLog(error));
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
  // A stamp in the future makes the difference negative, hence recent. Exactly 72 hours still
  // passes; 73 does not.
  return now - *stamp <= days(3);
}

}  // namespace app
