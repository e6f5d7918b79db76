#pragma once
// Where the catalogue and its media live below the persistent data folder
// D, and the rule that decides whether the cached catalogue is recent.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/crosspromo/app_data.h"
#include "engine/core/local_clock.h"

namespace app {

// D + "/crosspromo.json".
std::string CacheDocumentPath(const std::string& data_dir);
// D/images/<name><picture extension of icon_url>.
std::string IconPath(const std::string& data_dir, std::string_view name, std::string_view icon_url);
// D/videos/<name>.mp4.
std::string VideoPath(const std::string& data_dir, std::string_view name);

// The extension of the address's path (query and fragment left out): the
// text from the last "." after the last "/", dot included, kept only when it
// names a picture type an icon may be (.png, .jpg, .jpeg, any case); empty
// otherwise, so a server cannot choose what kind of file lands in the
// cache (".desktop", ".sh").
std::string AddressExtension(std::string_view address);

// The cached files of an entry, derived from its name and addresses only:
// the icon path when it has an icon, the video path when it has a video,
// empty otherwise. Never a path the document names, so a catalogue cannot
// make the app read a file of its choosing.
std::string IconLocal(const std::string& data_dir, const AppData& app);
std::string VideoLocal(const std::string& data_dir, const AppData& app);
// Sets every entry's iconLocal and videoLocal to the above (no value where
// the entry has no icon or no video), whatever the document held.
void AssignLocalPaths(const std::string& data_dir, std::vector<AppData>& apps);

// Whether a catalogue link may be handed to the system opener: a web
// address (http, https) or the store's (market), any case.
bool IsOpenableLink(std::string_view link);

// The longest cache file name, in bytes: far inside what any file system
// takes (255 on most, 143 on an encrypted home folder).
inline constexpr std::size_t kMaxCacheFileName = 120;

// The file name of a catalogue entry's name with extension (empty, ".png",
// ".mp4", ...): a name the file system takes, inside its folder, one per
// name. An ordinary name (valid UTF-8 without path separators or control
// characters, not only dots, not ending like a changed name, at most
// kMaxCacheFileName bytes with its extension) comes back unchanged; any
// other is made safe and cut to fit, and ends with "~" and 16 hexadecimal
// digits of a hash of the whole name: "a/b" is "a_b~3b4e...", never the
// file of an entry named "a_b".
std::string CacheFileName(std::string_view name, std::string_view extension);

// Writes a cache file whole, by atomic replacement, so that a kill at any
// moment leaves the old content or the new, never a torn file; traces
// "cache write PATH (N bytes)". The cache document is made durable through
// a power loss too (durable true); media files, which a later start fetches
// again when they are missing, are not synced.
bool SaveCacheFile(const std::string& path, std::string_view bytes, bool durable, std::string* error);

// The cache's folders and files are the app's own, never a symbolic link
// to somewhere else: a folder of the media cache (D/images, D/videos) that
// is a link is removed, with a warning, before anything reads or writes
// below it, and made again as a folder when a file is saved. (A link in
// place of a cached file is not followed when read, and the save replaces
// the link itself.)
void ReplaceLinkedFolder(const std::string& folder);

// path with every "/" replaced by a backslash (for two warnings' texts).
std::string Backslashed(std::string_view path);

// The freshness rule: a catalogue stamped with crossdate (the stored text,
// nullopt when absent) is recent at now when it is at most three days old
// (a date in the future is recent too). An unreadable stamp is stale.
bool IsRecent(const std::optional<std::string>& crossdate, engine::LocalClock::TimePoint now);

}  // namespace app
