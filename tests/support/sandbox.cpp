/*
 * Builds, once per process, a folder tree and an environment in which the app's default server
 * addresses lead to a port that refuses connections. TheSandbox() constructs the static Holder,
 * which reserves the port before anything else, because its address is written into both the
 * configuration record and the settings file. SandboxedEnvironment() and SandboxShellPrefix() turn
 * the resulting item list into a child's environment or into shell text. On failure why_not is set
 * and that list stays empty, so check why_not first.
 */
#include "support/sandbox.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/child_process.h"

extern char** environ;

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The shipped assets as links, but for the configuration record, which is
// the shipped one with its counter addresses at `closed_url`.
bool MakeAssets(const fs::path& root, const std::string& closed_url, std::string* why_not) {
  const fs::path shipped = CT_SOURCE_ASSETS;
  std::error_code ec;
  // config is a real folder, not a link: through a link, the record written below would land in
  // the shipped assets.
  fs::create_directories(root / "config", ec);
  for (const auto& entry : fs::directory_iterator(shipped, ec))
    if (entry.path().filename() != "config") fs::create_symlink(entry.path(), root / entry.path().filename(), ec);
  for (const auto& entry : fs::directory_iterator(shipped / "config", ec))
    if (entry.path().filename() != "bellwick.json")
      fs::create_symlink(entry.path(), root / "config" / entry.path().filename(), ec);
  std::ifstream in(shipped / "config" / "bellwick.json");
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, a missing file (empty text) and malformed JSON both give a discarded
  // value and end in the branch below. The ordered type keeps the record's keys in their shipped
  // order.
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    *why_not = "the shipped configuration record cannot be read";
    return false;
  }
  record["android_stat"] = closed_url + "/stat/cattranslator/android";
  record["ios_stat"] = closed_url + "/stat/cattranslator/ios";
  std::ofstream(root / "config" / "bellwick.json") << record.dump(4) << "\n";
  return true;
}

// The folder lives as long as the process; the port is held that long too.
struct Holder {
  TempDir dir;
  ReservedPort port;
  Sandbox sandbox;

  // Each early return leaves why_not set and environment empty.
  Holder() {
    Sandbox& s = sandbox;
    if (dir.path().empty() || !port.ok()) {
      s.why_not = "no temporary folder or no loopback port for the sandbox";
      return;
    }
    s.dir = dir.path();
    s.closed_port = port.port();
    s.closed_url = port.Url();
    s.settings = {{"URL_COUNTER", s.closed_url + "/widget/bellwick"},
                  {"crosspromo_server", s.closed_url},
                  {"ads_server", s.closed_url},
                  {"mailServer", "127.0.0.1"},
                  {"mail_port", std::to_string(s.closed_port)}};
    // Readable by all: the read-only tests run the app as another user.
    fs::permissions(s.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const fs::path root = s.dir;
    s.assets = (root / "assets").string();
    s.config_file = (root / "assets" / "config" / "bellwick.json").string();
    if (!MakeAssets(s.assets, s.closed_url, &s.why_not)) return;
    std::error_code ec;
    for (const char* folder : {"config/cattranslator", "data", "state", "cache", "runtime"})
      fs::create_directories(root / folder, ec);
    fs::permissions(root / "runtime", fs::perms::owner_all, ec);  // as a login's runtime folder is
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    for (const auto& [key, value] : s.settings) file[key] = value;
    // XDG_CONFIG_HOME below names the config folder, so the settings file sits in its
    // cattranslator subfolder.
    std::ofstream(root / "config" / "cattranslator" / "settings.json") << file.dump(2) << "\n";
    s.environment = {"CATTRANSLATOR_ASSETS=" + s.assets,
                     "XDG_CONFIG_HOME=" + (root / "config").string(),
                     "XDG_DATA_HOME=" + (root / "data").string(),
                     "XDG_STATE_HOME=" + (root / "state").string(),
                     "XDG_CACHE_HOME=" + (root / "cache").string(),
                     "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                     "SDL_AUDIODRIVER=dummy",
                     "-WAYLAND_DISPLAY"};
  }
};

}  // namespace

ReservedPort::ReservedPort() {
  // Close-on-exec, so that a program started from the test does not inherit the socket and keep
  // the port bound after this process ends.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port field stays 0, so the system picks a free port and getsockname() has to read back
  // which. If any step fails, port_ keeps its 0 and ok() is false.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // No SO_REUSEADDR: no other socket may bind the port while this one holds it.
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port_ = ntohs(addr.sin_port);
}

ReservedPort::~ReservedPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ReservedPort::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

const Sandbox& TheSandbox() {
  static Holder holder;
  return holder.sandbox;
}

std::vector<std::string> SandboxedEnvironment(const std::vector<std::string>& overrides) {
  // vars holds the current values, order the names as they turned up. An erased name stays in
  // order and is skipped when the output is built.
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  const auto apply = [&](const std::string& item) {
    if (item.starts_with("-")) {
      vars.erase(item.substr(1));
      return;
    }
    // Split at the first '=', so "A=b=c" sets A to "b=c". An item with neither a leading '-' nor
    // an '=' is ignored.
    const auto eq = item.find('=');
    if (eq == std::string::npos) return;
    const std::string name = item.substr(0, eq);
    if (!vars.contains(name)) order.push_back(name);
    vars[name] = item.substr(eq + 1);
  };
  // The order of these loops is the precedence: an inherited WAYLAND_DISPLAY=wayland-0 is stored
  // by the first and erased by the second, and only an override can bring it back.
  for (char** e = environ; *e; ++e) apply(*e);
  for (const std::string& item : TheSandbox().environment) apply(item);
  for (const std::string& item : overrides) apply(item);
  std::vector<std::string> out;
  for (const std::string& name : order)
    if (const auto it = vars.find(name); it != vars.end()) out.push_back(name + "=" + it->second);
  return out;
}

std::string SandboxShellPrefix() {
  std::string out;
  for (const std::string& item : TheSandbox().environment) {
    if (item.starts_with("-")) {
      out += "unset " + item.substr(1) + "; ";
      continue;
    }
    // No check for a missing '=' here: the items Holder makes have one unless they start with '-'.
    // The single quotes keep spaces and $ in a path literal.
    const auto eq = item.find('=');
    out += "export " + item.substr(0, eq) + "='" + item.substr(eq + 1) + "'; ";
  }
  return out;
}

}  // namespace testing_support
