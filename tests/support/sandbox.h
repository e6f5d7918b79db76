#pragma once
// What keeps an app under test to its test, whatever else runs on the
// machine (a demo of tools/run.sh on its usual port, another test run):
//
//  - every server the app reaches by default (the two visitor counters of
//    the configuration record and URL_COUNTER, the catalogue server, the
//    test ad server, the mail server) is named by the test, at a loopback
//    port this process holds bound and never listens on, so a connection
//    there is refused at once and nobody else can take the port;
//  - the app binary gets folders of the test's own for its settings file,
//    data, state and caches, and no sound card.
//
// One sandbox per test process (ctest runs each test case in a process of
// its own): two runs of the app in one test see the same addresses, so
// their traces can be compared line for line. A test's own settings and
// environment come after the sandbox's and win.
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A loopback TCP port bound for this object's life, never listened on:
// connections to it are refused, and no other socket can bind it meanwhile.
class ReservedPort {
public:
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path = "") const;

private:
  int fd_ = -1;
  int port_ = 0;
};

using SettingList = std::vector<std::pair<std::string, std::string>>;

struct Sandbox {
  std::string why_not;  // non-empty when it could not be made (the test fails on it)
  int closed_port = 0;
  std::string closed_url;  // "http://127.0.0.1:PORT"
  // Every default server address, at the closed port.
  SettingList settings;
  // The shipped configuration record with its counters at the closed port,
  // inside `assets`: the shipped assets but for that record.
  std::string config_file;
  std::string assets;
  std::string dir;  // the sandbox's own folder (XDG folders below it)
  // For the binary: "NAME=value" (CATTRANSLATOR_ASSETS, the XDG folders,
  // whose settings file holds `settings`, SDL_AUDIODRIVER=dummy); "-NAME"
  // for a variable it must not see (WAYLAND_DISPLAY).
  std::vector<std::string> environment;
};

// This process's sandbox, made on first use, removed at exit.
const Sandbox& TheSandbox();

// The whole environment for a child that runs the app binary: this
// process's, then the sandbox's, then `overrides` ("NAME=value", or
// "-NAME" to unset), each later one winning.
std::vector<std::string> SandboxedEnvironment(const std::vector<std::string>& overrides = {});

// Shell text that sets the sandbox's environment for the commands after it
// ("export NAME='value'; ... "), so that a command's own `env NAME=value`
// still wins.
std::string SandboxShellPrefix();

}  // namespace testing_support
