/*
 * Runs a Python mail server as a child process and hands its received messages to the test as
 * JSON. The constructor chooses certificates when TLS is on, starts the script and waits for the
 * line giving its port. NextMail then waits for a line naming a record file and loads it from the
 * server's folder. Certificates makes one set per process, which the servers share.
 */
#include "support/smtp_test_server.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/test_ca.h"

namespace testing_support {
namespace {

const char* kPython = "/usr/bin/python3";

std::string Script(const std::string& name) { return std::string(CT_TEST_DIR) + "/support/" + name; }

}  // namespace

const TestCertificates& Certificates() {
  static TestCertificates certs = [] {
    TestCertificates c;
    // Static, so the folder outlives this lambda: the paths stored in c point into it.
    static TempDir dir;
    c.dir = dir.path();
    if (::access(kPython, X_OK) != 0) {
      c.why_not = "no /usr/bin/python3";
      return c;
    }
    static TestCa ca(c.dir);
    if (!ca.ok()) {
      c.why_not = ca.why_not();
      return c;
    }
    c.ca = ca.ca_file();
    c.server_cert = ca.cert_file();
    c.server_key = ca.key_file();
    c.wrong_cert = ca.wrong_name_cert_file();
    c.wrong_key = ca.wrong_name_key_file();
    c.rogue_cert = ca.rogue_cert_file();
    c.rogue_key = ca.rogue_key_file();
    return c;
  }();
  return certs;
}

SmtpTestServer::SmtpTestServer(SmtpServerOptions options) {
  std::vector<std::string> args{kPython, Script("smtp_server.py"), "--dir", dir_.path(), "--user", options.user,
                                "--password", options.password, "--port", std::to_string(options.port)};
  if (options.tls) {
    // Asked for only with TLS, so a plain server starts even where openssl is absent.
    const TestCertificates& certs = Certificates();
    if (!certs.why_not.empty()) {
      why_not_ = certs.why_not;
      return;
    }
    // Certificate and key fall back separately, so a test using another certificate has to give
    // both.
    args.insert(args.end(), {"--cert", options.cert.empty() ? certs.server_cert : options.cert, "--key",
                             options.key.empty() ? certs.server_key : options.key});
  }
  process_.emplace(args);
  if (!process_->ok()) {
    why_not_ = process_->why_not();
    return;
  }
  const auto port = process_->WaitFor("PORT ", std::chrono::seconds(20));
  if (!port) {
    why_not_ = "the SMTP server did not start (is python3-aiosmtpd installed?)";
    return;
  }
  // Set last: after any earlier return port_ is still 0 and ok() is false.
  port_ = std::stoi(*port);
}

std::optional<nlohmann::json> SmtpTestServer::NextMail(std::chrono::milliseconds timeout) {
  // Empty when the constructor gave up over certificates before starting the child.
  if (!process_) return std::nullopt;
  const auto name = process_->WaitFor("MAIL ", timeout);
  if (!name) return std::nullopt;
  std::ifstream in(dir_.path() + "/" + *name);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

std::string Header(const nlohmann::json& mail, const std::string& name) {
  // Names are compared exactly, case included. For [["To","a"],["To","b"]], asking for To gives a.
  for (const auto& h : mail.at("headers"))
    if (h.at(0).get<std::string>() == name) return h.at(1).get<std::string>();
  return {};
}

}  // namespace testing_support
