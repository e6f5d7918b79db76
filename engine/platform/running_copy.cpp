/*
 * Lets a second copy of the app reach the first through a Unix socket. RunningCopySocketPath turns
 * the data folder into a socket path both copies compute alike; Listen binds it and starts a
 * thread that serves one peer at a time, and AskRunningCopyToShow is the other end. Both sides
 * share the bounded ReadLine, so a silent peer cannot hold either for ever. The listener's
 * destructor wakes the thread through a pipe and joins it before releasing what it uses.
 */
#include "engine/platform/running_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace engine {
namespace {

constexpr std::string_view kAsk = "show\n";
constexpr std::string_view kAnswer = "shown\n";
// A peer that says nothing for this long is dropped.
constexpr int kPeerLimitMs = 1000;

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // The size must stay below sun_path's, which leaves room for the ending zero: with Linux's 108
  // bytes, 107 characters fit.
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// Reads until `want` has come or the limit passes; what came.
std::string ReadLine(int fd, std::size_t want, int limit_ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (got.size() < want) {
    // Taken anew each round from one deadline, so a peer that sends a byte at a time does not
    // extend the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout or an error ends the read with what came so far, which then fails the caller's
    // comparison with the whole line.
    if (ready <= 0) break;
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), want - got.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.back() == '\n') break;
  }
  return got;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL: a peer that has already closed gives an error here instead of a SIGPIPE, which
    // would by default end the process.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

struct RunningCopyListener::State {
  std::string path;
  int listen_fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::function<void()> asked;
  std::thread thread;

  void Run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // The pipe is looked at before the socket, so a stop wins over a peer that is waiting too.
      if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int peer = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      if (ReadLine(peer, kAsk.size(), kPeerLimitMs) == kAsk) {
        asked();
        WriteAll(peer, kAnswer);
      }
      ::close(peer);
    }
  }

  ~State() {
    if (stop_pipe[1] >= 0) {
      const char byte = 0;
      [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &byte, 1);
    }
    // Joined before the descriptors are closed, since the thread still polls them; this can wait
    // for a peer's read limit and a running `asked`.
    if (thread.joinable()) thread.join();
    if (listen_fd >= 0) {
      ::close(listen_fd);
      ::unlink(path.c_str());
    }
    for (int fd : stop_pipe)
      if (fd >= 0) ::close(fd);
  }
};

std::string RunningCopySocketPath(const std::string& data_dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  // FNV-1a: the same name from every build of the app.
  std::uint64_t hash = 14695981039346656037ull;
  // Unsigned bytes keep the hash the same where char is signed, and the product wraps at 64 bits.
  // An empty data_dir leaves the starting value, "cbf29ce484222325.sock".
  for (const unsigned char c : data_dir) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof(name), "%016llx.sock", static_cast<unsigned long long>(hash));
  std::string path = std::string(runtime) + "/cattranslator/" + name;
  sockaddr_un address;
  return FillAddress(path, &address) ? path : std::string();
}

RunningCopyListener::RunningCopyListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

RunningCopyListener::~RunningCopyListener() = default;

std::unique_ptr<RunningCopyListener> RunningCopyListener::Listen(const std::string& path, std::function<void()> asked,
                                                                 std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  sockaddr_un address;
  if (!FillAddress(path, &address)) return fail("no socket address for \"" + path + "\"");
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(ErrnoText("cannot make " + folder));
  struct stat info;
  // lstat does not follow a symbolic link, so a link in the folder's place is refused even when it
  // leads to a folder.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return fail(folder + " is not a folder of this user's");

  auto state = std::make_unique<State>();
  state->path = path;
  state->asked = std::move(asked);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(ErrnoText("cannot make a socket"));
  // Left by a copy that ended without removing it.
  if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0) {
    // The text is made before close, which may change errno.
    const std::string why = ErrnoText("cannot listen at " + path);
    ::close(fd);
    return fail(why);
  }
  // From here on State's destructor closes the socket and removes its file, also when the pipe
  // below fails.
  state->listen_fd = fd;
  if (::pipe2(state->stop_pipe, O_CLOEXEC) != 0) return fail(ErrnoText("cannot make a pipe"));
  // The thread keeps this plain pointer: moving the unique_ptr leaves the State where it is, and
  // its destructor joins the thread.
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->Run(); });
  return std::unique_ptr<RunningCopyListener>(new RunningCopyListener(std::move(state)));
}

bool AskRunningCopyToShow(const std::string& path, std::chrono::milliseconds limit) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A local connect does not wait on the peer: it is taken or refused.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return false;
  }
  WriteAll(fd, kAsk);
  // The limit covers the wait for the answer; a partial answer counts as none.
  const bool answered = ReadLine(fd, kAnswer.size(), static_cast<int>(limit.count())) == kAnswer;
  ::close(fd);
  return answered;
}

}  // namespace engine
