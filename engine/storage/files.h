#pragma once
// Whole-file reads and writes, existence tests, folder creation and the
// XDG base directories.
//
// Failures never throw: each function returns false and, when error is not
// null, stores a message naming the path and the reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What ReadFile takes at most unless its caller says otherwise.
inline constexpr std::size_t kReadLimit = std::size_t{16} << 20;

// Reads the whole file (text or bytes) into out. out is left unchanged on
// failure. Only a regular file is read (symbolic links followed): a folder,
// a FIFO or a device is refused without waiting on it, and so is a file of
// more than max_bytes (checked as it is read, so a file that grows or
// reports no size is bounded too).
bool ReadFile(const std::string& path, std::string& out, std::string* error = nullptr,
              std::size_t max_bytes = kReadLimit);

// As ReadFile, but a symbolic link at path is not followed: it is refused
// ("cannot read PATH: a symbolic link, not followed"). For a cache's files,
// which are the app's own and never a link to somewhere else.
bool ReadFileNoFollow(const std::string& path, std::string& out, std::string* error = nullptr,
                      std::size_t max_bytes = kReadLimit);

// Replaces path with data so that a crash at any moment leaves either the old
// content or the new one, never a mix: the bytes go to a temporary file in
// the same folder (named with kTemporaryPrefix), which is synced, renamed
// over path, and the folder synced. A new file gets mode 0666 minus the
// umask; an existing file keeps its mode.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// How WriteFileAtomic makes the replacement last.
enum class Durability {
  // Synced before and after the rename: the old or the new content also
  // after a power loss (about a millisecond per write on a disk).
  PowerLoss,
  // Renamed without syncing: the old or the new content when the process is
  // killed at any moment; a power loss may leave the file empty. For caches
  // whose files can be fetched again.
  ProcessCrash,
};
bool WriteFileAtomic(const std::string& path, std::string_view data, Durability durability,
                     std::string* error = nullptr);

// Temporary files of WriteFileAtomic start with this prefix.
inline constexpr std::string_view kTemporaryPrefix = ".ct-tmp-";

// Removes the temporary files that a killed WriteFileAtomic left in folder.
// Call at start, before any write into that folder. Returns how many were
// removed.
int CleanStaleTemporaries(const std::string& folder);

// True for an existing regular file (symbolic links followed).
bool FileExists(const std::string& path);
// True for an existing folder (symbolic links followed).
bool DirectoryExists(const std::string& path);
// True for a regular file at path itself: a symbolic link is not followed
// and is no file.
bool FileExistsNoFollow(const std::string& path);
// True when path itself is a symbolic link (to anything, or dangling).
bool IsSymbolicLink(const std::string& path);
// Removes path when it is a symbolic link (never what it points to); true
// when one was removed.
bool RemoveSymbolicLink(const std::string& path, std::string* error = nullptr);

// Creates path and its missing parents; true when the folder exists
// afterwards (also when it existed before).
bool CreateDirectories(const std::string& path, std::string* error = nullptr);

// The regular files directly in folder (not below) and their total size;
// zero for a folder that does not exist.
struct FolderFiles {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
};
FolderFiles CountFolderFiles(const std::string& folder);

// Bytes an unprivileged writer may still put on the file system of path;
// nullopt when it cannot be asked.
std::optional<std::uint64_t> FreeDiskBytes(const std::string& path);

enum class XdgKind { Data, Config, State, Cache };

// $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME or $XDG_CACHE_HOME when
// set to an absolute path, else ~/.local/share, ~/.config, ~/.local/state or
// ~/.cache. Empty
// when no home folder can be found.
std::string XdgDir(XdgKind kind);

// The app's persistent data folder: override_dir when not empty, else
// XdgDir(XdgKind::Data) + "/cattranslator"; empty when there is no home
// folder. Does not create it.
std::string AppDataDir(const std::string& override_dir);

}  // namespace engine
