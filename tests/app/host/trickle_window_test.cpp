// A server that trickles its answer (headers and body) a byte at a time,
// against a scenario played in the window (off screen): the requests keep
// a headless run's charges, but the window's frames never wait for them.
// They used to: the frame the request fell due in waited for its answer in
// real time, so the window froze until the request's time limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/app_binary.h"
#include "support/child_process.h"

namespace {

using testing_support::DeadDisplay;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answers every request on 127.0.0.1 with a whole answer sent a byte every
// 0.2 s, until the client hangs up or the server is destroyed.
class Trickler {
public:
  Trickler() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~Trickler() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_) t.join();
  }
  Trickler(const Trickler&) = delete;
  Trickler& operator=(const Trickler&) = delete;
  bool ok() const { return port_ > 0; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
  void Accept() {
    for (;;) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 || stop_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  void Serve(int fd) {
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n" +
                               std::string(400, ' ');
    for (const char c : answer) {
      if (stop_ || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(200ms);  // the server's pace, not the test's
    }
    ::close(fd);
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // joined at the end (only the acceptor adds)
};

TEST(TrickleInWindowTest, ATricklingServerNeverFreezesAScenarioPlayedInTheWindow) {
  struct Case {
    const char* what;
    const char* server_setting;
    const char* request;  // the start of the trickled request's trace
    const char* more;     // another setting
  } cases[] = {
      {"the catalogue", "crosspromo_server", "/crosspromo/", "ads_network=scripted"},
      {"an ad decision", "ads_server", "/ads/decision", "ads_network=http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trickler server;
    ASSERT_TRUE(server.ok());
    testing_support::TempDir temp;
    const fs::path script = fs::path(temp.path()) / "s.scn";
    // The whole answer would take some 100 s; the request's time limit is 20 s.
    std::ofstream(script) << "at 1 call PopMessage.Show 'one'\nat 2 call PopMessage.Show 'two'\nat 3 quit\n";
    const std::string env = "env -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() + " SDL_VIDEODRIVER=offscreen ";
    const testing_support::BinaryRun r = testing_support::RunBinary(
        "--window --script " + script.string() + " --set " + c.server_setting + "=" + server.Url() + " --set " + c.more +
            " --set net_total_timeout=20",
        env, "2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string sent = "trace web GET " + server.Url() + c.request;
    const std::size_t get = r.out.find(sent);
    ASSERT_NE(get, std::string::npos) << r.out;
    // The scenario ran to its quit at 3 s while the answer was still on its
    // way: the request has no outcome (it is cancelled at the quit). Frames
    // that waited for it saw it fail at its limit first.
    const std::size_t one = r.out.find("trace toast one"), two = r.out.find("trace toast two");
    EXPECT_LT(get, one) << r.out;
    EXPECT_LT(one, two) << r.out;
    EXPECT_NE(two, std::string::npos) << r.out;
    for (const char* outcome : {"trace web done ", "trace web failed "})
      EXPECT_EQ(r.out.find(std::string(outcome) + server.Url()), std::string::npos) << r.out;
  }
}

}  // namespace
