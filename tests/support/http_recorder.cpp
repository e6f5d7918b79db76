/*
 * Runs the Python recorder as a child and turns its output lines into values: one "PORT " line at
 * start, then a "REQUEST " line with JSON for each request. NextRequest takes them in order of
 * arrival and skips other lines.
 */
#include "support/http_recorder.h"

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
  // Until this line arrives port_ stays 0, so ok() is false.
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

}  // namespace testing_support
