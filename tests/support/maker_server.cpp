#include "support/maker_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace testing_support {

MakerServer::MakerServer(MakerServerOptions o) {
  const std::string ports = o.state_dir + "/ports.json";
  std::vector<std::string> args = {"/usr/bin/python3", std::string(CT_TEST_DIR) + "/../tools/maker-server/maker_server.py",
                                   "--state-dir", o.state_dir, "--port-file", ports, "--plugin-dir",
                                   std::string(CT_TEST_DIR) + "/support/maker"};
  if (!o.root.empty()) args.insert(args.end(), {"--root", o.root});
  if (!o.https) args.push_back("--no-https");
  if (o.apps > 0) args.insert(args.end(), {"--apps", std::to_string(o.apps)});
  if (o.icon_size > 0) args.insert(args.end(), {"--icon-size", std::to_string(o.icon_size)});
  if (!o.base_scheme.empty()) args.insert(args.end(), {"--base-scheme", o.base_scheme});
  args.insert(args.end(), o.extra.begin(), o.extra.end());

  pid_ = ::fork();
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(fileno(null), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid_ < 0) {
    why_not_ = "cannot fork the maker server";
    return;
  }
  // It writes its ports once it listens (the sample site's icons take a
  // moment to draw); bounded so that a broken server fails the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_not_ = "the maker server exited at start";
      return;
    }
    std::ifstream in(ports);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      try {
        const auto facts = nlohmann::json::parse(text.str());
        http_ = facts.at("http");
        https_ = facts.at("https");
        ca_file_ = facts.at("ca_file");
        root_ = facts.at("root");
        return;
      } catch (const nlohmann::json::exception&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // waiting for a process, not for virtual time
  }
  why_not_ = "the maker server did not start within 60 s";
}

MakerServer::~MakerServer() {
  if (pid_ <= 0) return;
  // Bounded: asked to end, killed if it has not within 10 s.
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // waiting for a process, not for virtual time
  }
}

}  // namespace testing_support
