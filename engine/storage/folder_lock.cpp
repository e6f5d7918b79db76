#include "engine/storage/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::Outcome FolderLock::Acquire(const std::string& lock_file, std::unique_ptr<FolderLock>* lock,
                                        std::string* error) {
  // Close-on-exec: a program the app starts (the system opener) must not
  // keep the lock after the app has ended.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (error) *error = "cannot open the lock file " + lock_file + ": " + std::strerror(errno);
    return Outcome::Failed;
  }
  // flock locks belong to the open file, so a second FolderLock in this
  // process is refused like another process.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Outcome::HeldByAnother;
    if (error) *error = "cannot lock " + lock_file + ": " + std::strerror(err);
    return Outcome::Failed;
  }
  lock->reset(new FolderLock(fd));
  return Outcome::Held;
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace engine
