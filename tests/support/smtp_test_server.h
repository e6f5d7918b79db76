#pragma once
// A real mail submission server on 127.0.0.1 (tests/support/smtp_server.py,
// Python's aiosmtpd) on a free port, and throw-away certificates for it
// made at test time (TestCa, openssl).
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace testing_support {

// Certificates made once per test program in a folder of their own.
struct TestCertificates {
  std::string dir;
  std::string ca;                     // the CA clients trust
  std::string server_cert, server_key;  // localhost and 127.0.0.1
  std::string wrong_cert, wrong_key;    // another host's name
  std::string rogue_cert, rogue_key;    // self-signed: no trusted CA vouches for it
  std::string why_not;                // non-empty when they could not be made
};
const TestCertificates& Certificates();

struct SmtpServerOptions {
  bool tls = true;  // STARTTLS offered and required; false: no TLS at all
  std::string cert, key;  // empty: the good server certificate
  std::string user = "sender@bellwick.test";
  std::string password = "s3cret-Pa55";
  int port = 0;  // 0: a free one; else this one (a server back where it was)
};

class SmtpTestServer {
public:
  explicit SmtpTestServer(SmtpServerOptions options = {});
  bool ok() const { return port_ > 0; }
  const std::string& why_not() const { return why_not_; }
  int port() const { return port_; }

  // The next message received (the server's record: mail_from, rcpt_tos,
  // raw, headers [[name, value]...], text), or nullopt after the timeout.
  std::optional<nlohmann::json> NextMail(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
  TempDir dir_;
  std::optional<ChildProcess> process_;
  int port_ = 0;
  std::string why_not_;
};

// The value of the first header called name in a server record, or "".
std::string Header(const nlohmann::json& mail, const std::string& name);

}  // namespace testing_support
