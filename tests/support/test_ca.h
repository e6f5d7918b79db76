#pragma once
// A certificate authority of the test's own and a server certificate it
// signed for localhost and 127.0.0.1, made with openssl in a folder of the
// test; nothing is committed. why_not() says what failed.
#include <string>

namespace testing_support {

class TestCa {
public:
  // folder: where the keys and certificates go (it must exist).
  explicit TestCa(const std::string& folder);
  bool ok() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

  const std::string& ca_file() const { return ca_file_; }      // the CA's certificate (PEM)
  const std::string& cert_file() const { return cert_file_; }  // the server's certificate
  const std::string& key_file() const { return key_file_; }    // the server's key
  // A self-signed certificate for the same names that no CA vouches for.
  const std::string& rogue_cert_file() const { return rogue_cert_file_; }
  const std::string& rogue_key_file() const { return rogue_key_file_; }
  // Signed by the CA, but for another host name (elsewhere.invalid) only.
  const std::string& wrong_name_cert_file() const { return wrong_name_cert_file_; }
  const std::string& wrong_name_key_file() const { return wrong_name_key_file_; }

private:
  std::string ca_file_, cert_file_, key_file_, rogue_cert_file_, rogue_key_file_;
  std::string wrong_name_cert_file_, wrong_name_key_file_;
  std::string why_not_;
};

}  // namespace testing_support
