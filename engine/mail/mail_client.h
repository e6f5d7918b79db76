#pragma once
// Sends mails over SMTP on one background worker: the connection is
// upgraded with STARTTLS before the login (a server that does not offer it
// gets nothing), the server's certificate must chain to a trusted root and
// match the host name, then the message goes out in one DATA transfer.
//
// SendAsync returns at once; the outcome is handed to the main thread
// (MainThread::Post, or Pump on the virtual clock), where it is traced and
// given to the caller's handler if there is one. The password is never logged, traced or kept beyond the
// send.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/mail/mail_message.h"

namespace engine {

struct SmtpAccount {
  std::string host;
  int port = 587;
  std::string user;
  std::string password;
  // PEM file of trusted roots; empty: the system's.
  std::string ca_file;
  // Limits for one send, in seconds.
  long connect_timeout = 15;
  long total_timeout = 60;
};

struct MailOutcome {
  std::string token;  // the user token of the send
  bool sent = false;
  std::string error;  // why not, when not sent
};

class MailClient {
public:
  using Handler = std::function<void(const MailOutcome&)>;

  MailClient();
  // Shutdown(0): a send still running is aborted.
  ~MailClient();
  MailClient(const MailClient&) = delete;
  MailClient& operator=(const MailClient&) = delete;

  // Queues the message for the worker and returns. While the network is
  // down (WebTransfers::SetNetworkDown) the send connects to nothing and
  // fails with "Network is unreachable", at its usual time. Traces "mail send
  // TOKEN to RECIPIENT subject "SUBJECT" body "BODY"" now and "mail sent
  // TOKEN" or "mail failed TOKEN: REASON" on the main thread later; then
  // on_done runs there. Main thread only. After Shutdown the send fails at
  // once.
  void SendAsync(SmtpAccount account, MailMessage message, std::string user_token, Handler on_done = {});

  // On the virtual clock (headless runs) an outcome is handed back by Pump
  // in the first frame at or after its send time plus latency_ns, and that
  // frame waits for the send when it has not finished yet: a run gives the
  // same lines whatever the mail server's real speed. Call before sending.
  void UseVirtualTime(std::int64_t latency_ns);
  // On the virtual clock, whether a frame waits for a send due in it (the
  // default); a scenario played in the window does not, and hands the
  // outcome back in the first frame after the send finished.
  void SetFramesWait(bool wait);
  // Hands back the outcomes due at now_ns (virtual clock only; on the real
  // clock they arrive through MainThread). The frame loop calls it once per
  // frame for the installed client.
  void Pump(std::int64_t now_ns);

  // Replay of a recorded session: sends reach no server; each waits for its
  // recorded outcome (Replay). Call before sending.
  void UseReplay();
  // Hands the recorded outcome to the oldest waiting send of its token, on
  // the main thread's queue as a real outcome would come; false when no
  // send of that token waits.
  bool Replay(MailOutcome outcome);
  // The recorded outcome of a send that the session's end found under way
  // (it came during Shutdown's grace, or was abandoned): the replay's
  // Shutdown gives it to that send as the session's did.
  void ReplayAtShutdown(MailOutcome outcome);
  // Told of every outcome as it is traced, on the main thread (a
  // recording); empty: nobody. Process-wide.
  static void SetOutcomeRecorder(Handler recorder);

  // Waits up to `timeout` (real time) until nothing is pending; true when
  // nothing is. Outcomes are still handed to the main thread as usual.
  bool WaitIdle(std::chrono::milliseconds timeout);

  // Gives the sends queued or running up to `grace` to finish, then aborts
  // the rest and stops the worker. Outcomes that arrived are handed to the
  // main thread. Returns how many sends were abandoned. Main thread only.
  int Shutdown(std::chrono::milliseconds grace);

  // The process-wide client the app sends through; not owned.
  static void Install(MailClient* client);
  static MailClient* Installed();

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
