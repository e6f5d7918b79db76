#pragma once
// A real HTTP server on 127.0.0.1 that records every request, headers in
// the order they came (tests/support/http_recorder.py), answering through
// the maker server's routes (tools/maker-server/routes_*.py); requests no
// route takes get a 404.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace testing_support {

class HttpRecorder {
public:
  HttpRecorder();
  bool ok() const { return port_ > 0; }
  const std::string& why_not() const { return why_not_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;

  // The next request ({"method", "path", "headers": [[name, value]...]}),
  // or nullopt after the timeout.
  std::optional<nlohmann::json> NextRequest(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
  TempDir state_;
  std::optional<ChildProcess> process_;
  int port_ = 0;
  std::string why_not_;
};

}  // namespace testing_support
