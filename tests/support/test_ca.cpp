/*
 * Creates a test CA and the certificates derived from it by running the openssl command in child
 * processes. The constructor settles the file paths, writes two extension files, then runs the
 * commands in one chain that stops at the first failure. A failure is reported only through
 * why_not; the path getters return names either way, so ok() comes first.
 */
#include "support/test_ca.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace testing_support {
namespace {

// Runs openssl with args, quietly; true when it exits with 0.
bool Openssl(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // execvp wants a null-terminated array of pointers. They point into program and args, which
    // stay alive in the child until the exec.
    std::vector<char*> argv;
    std::string program = "openssl";
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (FILE* null = std::fopen("/dev/null", "w")) {
      ::dup2(fileno(null), 1);
      ::dup2(fileno(null), 2);
    }
    ::execvp("openssl", argv.data());
    ::_exit(127);
  }
  // waitpid is retried when a signal interrupts it.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // Death by a signal counts as failure, as does the 127 the child exits with when openssl cannot
  // be run.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TestCa::TestCa(const std::string& folder) {
  ca_file_ = folder + "/ca.pem";
  const std::string ca_key = folder + "/ca.key";
  cert_file_ = folder + "/server.pem";
  key_file_ = folder + "/server.key";
  rogue_cert_file_ = folder + "/rogue.pem";
  rogue_key_file_ = folder + "/rogue.key";
  wrong_name_cert_file_ = folder + "/wrongname.pem";
  wrong_name_key_file_ = folder + "/wrongname.key";
  const std::string csr = folder + "/server.csr";
  const std::string ext = folder + "/server.ext";
  const std::string wrong_csr = folder + "/wrongname.csr";
  const std::string wrong_ext = folder + "/wrongname.ext";
  if (FILE* f = std::fopen(ext.c_str(), "w")) {
    std::fputs("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n", f);
    std::fclose(f);
  }
  if (FILE* f = std::fopen(wrong_ext.c_str(), "w")) {
    std::fputs("subjectAltName=DNS:elsewhere.invalid\nbasicConstraints=CA:FALSE\n", f);
    std::fclose(f);
  }
  // The CA pair comes first since both signing steps read it, and each request precedes its
  // signing. -nodes leaves the keys unencrypted, so nothing asks for a passphrase. The rogue
  // certificate signs itself in one step and takes its names from -addext.
  const bool made =
      Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_file_, "-days", "2",
               "-subj", "/CN=Test CA"}) &&
      Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key_file_, "-out", csr, "-subj", "/CN=localhost"}) &&
      Openssl({"x509", "-req", "-in", csr, "-CA", ca_file_, "-CAkey", ca_key, "-CAcreateserial", "-out", cert_file_,
               "-days", "2", "-extfile", ext}) &&
      Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", rogue_key_file_, "-out", rogue_cert_file_,
               "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"}) &&
      Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", wrong_name_key_file_, "-out", wrong_csr, "-subj",
               "/CN=elsewhere.invalid"}) &&
      Openssl({"x509", "-req", "-in", wrong_csr, "-CA", ca_file_, "-CAkey", ca_key, "-CAcreateserial", "-out",
               wrong_name_cert_file_, "-days", "2", "-extfile", wrong_ext});
  if (!made) why_not_ = "openssl could not make the test certificates";
}

}  // namespace testing_support
