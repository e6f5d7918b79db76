#pragma once
// A web server of the test's own on 127.0.0.1 (a free port picked by the
// system), plain or with TLS, with handlers written in the test. It runs on
// its own threads until destroyed.
//
//   testing_support::HttpServer server;
//   server.Get("/a.json", [](const auto& req, auto& res) { res.set_content("{}", "application/json"); });
//   ASSERT_TRUE(server.Start()) << server.why_not();
//   std::string url = server.Url("/a.json");
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace testing_support {

class HttpServer {
public:
  // Plain HTTP.
  HttpServer();
  // HTTPS with this certificate and key (PEM files).
  HttpServer(const std::string& cert_file, const std::string& key_file);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& server() { return *server_; }
  void Get(const std::string& pattern, httplib::Server::Handler handler) { server_->Get(pattern, std::move(handler)); }

  // Binds and starts listening; false (see why_not) when it cannot.
  bool Start();
  void Stop();
  int port() const { return port_; }
  const std::string& why_not() const { return why_not_; }
  // "http://127.0.0.1:PORT" + path (https for a TLS server).
  std::string Url(const std::string& path) const;

  // Requests answered so far, and connections accepted.
  int requests() const { return requests_.load(); }

private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool tls_ = false;
  int port_ = -1;
  std::string why_not_;
  std::atomic<int> requests_{0};
};

}  // namespace testing_support
