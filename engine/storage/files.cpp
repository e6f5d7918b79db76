/*
 * Reads and replaces whole files, inspects and creates folders, and works out the per-user base
 * directories, directly on POSIX calls. Both public readers share Read, which checks the opened
 * descriptor before taking data from it. A write goes through a temporary file beside its target
 * and a rename; CleanStaleTemporaries finds leftovers by the same name prefix. SetError takes the
 * error number as a value, because a clean-up call such as close may change errno before the
 * message is built.
 */
#include "engine/storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace {

void SetError(std::string* error, std::string_view what, const std::string& path, int err) {
  if (!error) return;
  *error = std::string(what) + " " + path + ": " + std::strerror(err);
}

// Works on the text alone: "/x/a.txt" gives "/x", "/a.txt" gives "/", and a bare "a.txt" gives
// ".", so the result can be opened as a folder.
std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The process umask without changing it, which umask(2) alone cannot do.
mode_t CurrentUmask() {
  // Worked out on the first call and kept, so a later change of the umask is not seen here.
  static const mode_t mask = [] {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
          found = true;
          break;
        }
      }
      std::fclose(status);
      if (found) return static_cast<mode_t>(value);
    }
    // Fallback when /proc gives no value: the umask can only be read by setting it, so it is
    // changed for a moment for the whole process.
    const mode_t old = umask(022);
    umask(old);
    return old;
  }();
  return mask;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno still holds the reason for the caller.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// HOME counts only as an absolute path; otherwise the password database is asked. pw_dir points
// into buffer, so it must be copied into the returned string before buffer goes away.
std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/')
    return result->pw_dir;
  return {};
}

}  // namespace

namespace {

bool Read(const std::string& path, std::string& out, std::string* error, std::size_t max_bytes, bool follow) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    // ELOOP can also come from a chain of links in the parent folders, so the path itself is
    // tested before the message blames a link there.
    if (!follow && errno == ELOOP && IsSymbolicLink(path)) {
      if (error) *error = "cannot read " + path + ": a symbolic link, not followed";
      return false;
    }
    SetError(error, "cannot read", path, errno);
    return false;
  }
  auto refuse = [&](const std::string& why) {
    ::close(fd);
    if (error) *error = "cannot read " + path + ": " + why;
    return false;
  };
  // Asking the descriptor rather than the path makes the checks apply to the very file that is
  // read, even if path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    SetError(error, "cannot read", path, err);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(error, "cannot read", path, EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  // Refuses early, before any memory is reserved for the content. A reported size of 0 proves
  // nothing, so the loop below checks again.
  if (st.st_size > 0 && static_cast<std::size_t>(st.st_size) > max_bytes) return refuse(too_large);
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      SetError(error, "cannot read", path, err);
      return false;
    }
    // Tested before appending, so data never exceeds the limit. With max_bytes 100000, a first
    // chunk of 65536 fits and 34464 more are accepted; one byte beyond that is refused.
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) return refuse(too_large);
    data.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Only a complete read reaches out; the earlier returns drop the partial data.
  out = std::move(data);
  return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& out, std::string* error, std::size_t max_bytes) {
  return Read(path, out, error, max_bytes, true);
}

bool ReadFileNoFollow(const std::string& path, std::string& out, std::string* error, std::size_t max_bytes) {
  return Read(path, out, error, max_bytes, false);
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
  return WriteFileAtomic(path, data, Durability::PowerLoss, error);
}

bool WriteFileAtomic(const std::string& path, std::string_view data, Durability durability, std::string* error) {
  const bool sync = durability == Durability::PowerLoss;
  const std::string folder = ParentFolder(path);
  // The same folder means the same file system, which rename needs. mkostemp overwrites the XXXXXX
  // in place, so temp then holds the real name.
  std::string temp = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot write", path, errno);
    return false;
  }
  // For failures while fd is still open; the steps from close onwards clean up themselves, so that
  // fd is not closed twice.
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, "cannot write", path, err);
    return false;
  };

  // mkstemp makes the file 0600; give it the mode the target has or would get.
  struct stat st {};
  // With no file at path and a umask of 022, this gives 0644. fchmod is not subject to the umask,
  // so it has to be taken off here.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) return fail(errno);
  if (!WriteAll(fd, data)) return fail(errno);
  // The data must be on disk before the rename, or a power loss could leave the new name on
  // incomplete content.
  if (sync && ::fsync(fd) != 0) return fail(errno);
  // close can report a write error that was held back, so the target is not replaced until it
  // succeeds.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    SetError(error, "cannot write", path, err);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    SetError(error, "cannot write", path, err);
    return false;
  }
  // Without this the rename itself may not survive a power loss.
  if (sync && !SyncFolder(folder)) {
    // The new content is already at path here; false says that its lasting through a power loss is
    // not confirmed.
    SetError(error, "cannot sync folder of", path, errno);
    return false;
  }
  return true;
}

int CleanStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kTemporaryPrefix)) continue;
    const std::string full = folder + "/" + std::string(name);
    struct stat st {};
    // lstat keeps links and folders that happen to carry the prefix.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

FolderFiles CountFolderFiles(const std::string& folder) {
  FolderFiles out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    // Looks the name up relative to the open folder. The entries "." and ".." drop out as folders,
    // links because they are not followed.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ++out.count;
    out.bytes += static_cast<std::uint64_t>(st.st_size);
  }
  ::closedir(dir);
  return out;
}

std::optional<std::uint64_t> FreeDiskBytes(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail counts units of f_frsize: 1000 units of 4096 are 4096000 bytes. Both are widened
  // first so that the product is formed in 64 bits.
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExistsNoFollow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// False with error untouched means there was no link; false with a message means that unlink
// failed.
bool RemoveSymbolicLink(const std::string& path, std::string* error) {
  if (!IsSymbolicLink(path)) return false;
  if (::unlink(path.c_str()) != 0) {
    SetError(error, "cannot remove the link", path, errno);
    return false;
  }
  return true;
}

bool CreateDirectories(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "cannot create a folder with an empty path";
    return false;
  }
  // Walk the components so that the failing one is the one reported.
  std::size_t pos = 0;
  // Each round extends the prefix to the next slash: "/a/b" gives "/a", then "/a/b", where find
  // returns npos and ends the loop.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || DirectoryExists(prefix)) continue;
    // EEXIST is let through, since another process may have made the folder since the test above.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      SetError(error, "cannot create folder", prefix, errno);
      return false;
    }
    // Catches a name that exists but is no folder, such as a regular file, which EEXIST alone does
    // not tell apart.
    if (!DirectoryExists(prefix)) {
      SetError(error, "cannot create folder", prefix, ENOTDIR);
      return false;
    }
  }
  return true;
}

std::string XdgDir(XdgKind kind) {
  const char* variable = "XDG_DATA_HOME";
  const char* fallback = "/.local/share";
  switch (kind) {
    case XdgKind::Data: break;
    case XdgKind::Config:
      variable = "XDG_CONFIG_HOME";
      fallback = "/.config";
      break;
    case XdgKind::State:
      variable = "XDG_STATE_HOME";
      fallback = "/.local/state";
      break;
    case XdgKind::Cache:
      variable = "XDG_CACHE_HOME";
      fallback = "/.cache";
      break;
  }
  // Relative values are invalid by the base directory rules and ignored.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const std::string home = HomeDir();
  if (home.empty()) return {};
  // A home of "/" is dropped so that the result is "/.config" rather than "//.config".
  return (home == "/" ? std::string() : home) + fallback;
}

// A given override is returned as it stands, even when relative; only the fallback depends on the
// environment.
std::string AppDataDir(const std::string& override_dir) {
  if (!override_dir.empty()) return override_dir;
  const std::string data = XdgDir(XdgKind::Data);
  if (data.empty()) return {};
  return data + "/cattranslator";
}

}  // namespace engine
