#include "support/http_server.h"

#include "engine/net/web_transfers.h"

namespace testing_support {
namespace {
// The library listens with a backlog of 5, which drops connections under
// dozens of parallel clients (they retry a second later). Listening again
// on the bound socket only raises the backlog.
void RaiseBacklog(int port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optlen = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) continue;
    if (ntohs(addr.sin_port) != port) continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) == 0 && listening) {
      ::listen(fd, 1024);
      return;
    }
  }
}

void Tune(httplib::Server& server, std::atomic<int>& requests) {
  // The defaults (a few workers, backlog 5) stall under many connections.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  });
  server.set_keep_alive_max_count(100000);
  server.set_logger([&requests](const httplib::Request&, const httplib::Response&) { ++requests; });
}
}  // namespace

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) { Tune(*server_, requests_); }

HttpServer::HttpServer(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())), tls_(true) {
  if (!server_->is_valid()) why_not_ = "the TLS server could not load its certificate";
  Tune(*server_, requests_);
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start() {
  if (!why_not_.empty()) return false;
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    why_not_ = "cannot bind a port on 127.0.0.1";
    return false;
  }
  RaiseBacklog(port_);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Connections queue on the bound socket meanwhile; stop() needs the loop.
  while (!server_->is_running()) std::this_thread::yield();
  return true;
}

void HttpServer::Stop() {
  if (thread_.joinable()) {
    // The client's kept connections would hold the server's workers until
    // their keep-alive time-out.
    engine::WebTransfers::CloseIdleConnections();
    server_->stop();
    thread_.join();
  }
}

std::string HttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
