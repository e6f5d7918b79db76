#include "support/http_recorder.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

HttpRecorder::HttpRecorder() {
  const std::string support = std::string(CT_TEST_DIR) + "/support/";
  const std::string routes = std::string(CT_TEST_DIR) + "/../tools/maker-server";
  process_.emplace(std::vector<std::string>{"/usr/bin/python3", support + "http_recorder.py", "--routes", routes,
                                            "--state-dir", state_.path()});
  if (!process_->ok()) {
    why_not_ = process_->why_not();
    return;
  }
  const auto port = process_->WaitFor("PORT ", std::chrono::seconds(20));
  if (!port) {
    why_not_ = "the recording HTTP server did not start";
    return;
  }
  port_ = std::stoi(*port);
}

std::string HttpRecorder::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::optional<nlohmann::json> HttpRecorder::NextRequest(std::chrono::milliseconds timeout) {
  if (!process_) return std::nullopt;
  const auto line = process_->WaitFor("REQUEST ", timeout);
  if (!line) return std::nullopt;
  return nlohmann::json::parse(*line);
}

int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

}  // namespace testing_support
