#pragma once
// The maker server (tools/maker-server/maker_server.py) as a child process
// of the test, on free loopback ports, with its state in a folder of the
// test. Stopped when destroyed. The fault plugin of tests/support/maker
// (routes_faults.py) is loaded too: see there for the faults it plays.
#include <string>
#include <vector>

namespace testing_support {

struct MakerServerOptions {
  std::string state_dir;           // required: an empty folder of the test
  std::string root;                // empty: the server's sample site
  bool https = true;
  int apps = 0;                    // sample site: apps in the catalogue (0: the default)
  int icon_size = 0;               // sample site: icon side (0: the default)
  std::string base_scheme;         // sample site: "http" or "https" addresses (empty: the default)
  std::vector<std::string> extra;  // more arguments
};

class MakerServer {
public:
  explicit MakerServer(MakerServerOptions options);
  ~MakerServer();
  MakerServer(const MakerServer&) = delete;
  MakerServer& operator=(const MakerServer&) = delete;

  bool ok() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& http() const { return http_; }    // "http://127.0.0.1:PORT"
  const std::string& https() const { return https_; }  // "" without HTTPS
  const std::string& ca_file() const { return ca_file_; }
  const std::string& root() const { return root_; }

private:
  int pid_ = -1;
  std::string http_, https_, ca_file_, root_, why_not_;
};

}  // namespace testing_support
