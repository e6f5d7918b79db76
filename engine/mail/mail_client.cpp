/*
 * Sends mails through libcurl on one worker thread and brings the outcomes back to the main
 * thread. A send becomes a job in a queue; the worker takes jobs one at a time and puts each
 * result in a second queue. On the real clock a posted task empties that queue, while on the
 * virtual clock the frame loop does so when a send falls due. A replay bypasses the worker and
 * matches sends with recorded outcomes by token. One mutex guards the queues both threads touch,
 * and handlers run with it released. Shutting down joins the worker before the shared state can
 * go.
 */
#include "engine/mail/mail_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/net/curl_library.h"
#include "engine/net/web_transfers.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/process_state.h"

namespace engine {
namespace {

MailClient* g_installed = nullptr;
MailClient::Handler g_recorder;
// The client itself is its owner's (AppRuntime's), which uninstalls it.
const ProcessState kMailClientState{"mail client", [] {
  MailClient::Install(nullptr);
  MailClient::SetOutcomeRecorder({});
}};
// Both the error text and the mark by which Shutdown counts the sends given up, so every place
// that abandons a send must use this constant.
constexpr std::string_view kAbandoned = "abandoned at quit";

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that
// could change the address's scheme, user or path.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // "[::1]" passes, as what is between the brackets is hex digits and colons; "[]" is too short.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    // The cast matters because isxdigit is undefined for negative char values.
    for (const char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
  }
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return host.front() != '-' && host.front() != '.';
}

struct Job {
  SmtpAccount account;
  MailMessage message;
  std::string token;
  MailClient::Handler on_done;
  // Captured on the main thread when queued, so a later change of the network state does not alter
  // this send.
  bool network_down = false;  // when it was sent: nothing connects
};

struct Finished {
  MailOutcome outcome;
  MailClient::Handler on_done;
};

struct Upload {
  std::string data;
  std::size_t offset = 0;
};

// libcurl calls this until it returns 0, which ends the message. With 10 bytes of data and room
// for 4, the calls return 4, 4, 2 and 0. The offset never passes the size, so the subtraction
// cannot wrap.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  std::memcpy(buffer, upload->data.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// A nonzero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Send
// reports as abandoned.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void TraceOutcome(const MailOutcome& outcome) {
  // The recorder hears of an outcome before its trace line is written and before the sender's
  // handler runs.
  if (g_recorder) g_recorder(outcome);
  if (outcome.sent)
    Log::Trace("mail sent " + QuoteForTrace(outcome.token));
  else
    Log::Trace("mail failed " + QuoteForTrace(outcome.token) + ": " + outcome.error);
}

// The reason a send cannot start, or "".
std::string Refusal(const SmtpAccount& account, const MailMessage& message) {
  if (account.host.empty()) return "no mail server is set";
  if (!IsHostName(account.host)) return "the mail server is not a host name";
  if (account.port < 1 || account.port > 65535) return "the mail server's port is out of range";
  if (!IsMailAddress(message.from)) return "the sender is not a mail address";
  if (!IsMailAddress(message.to)) return "the recipient is not a mail address";
  return {};
}

// Never lets the password through, whatever a server echoes back.
std::string Scrubbed(std::string text, const std::string& password) {
  // An empty password is found at every position, so the loop would insert stars without end.
  if (password.empty()) return text;
  for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at))
    text.replace(at, password.size(), "***");
  return text;
}

// Runs on the worker without the mutex. Each failure comes back in the outcome's error; the checks
// that need no library come first, so a refused message does not open libcurl.
MailOutcome Send(const Job& job, std::atomic<bool>& abort) {
  MailOutcome outcome;
  outcome.token = job.token;
  if (job.network_down) {
    outcome.error = "Network is unreachable";
    return outcome;
  }
  if (std::string why = Refusal(job.account, job.message); !why.empty()) {
    outcome.error = why;
    return outcome;
  }
  if (!CurlLibrary::Use()) {
    outcome.error = CurlLibrary::Problem();
    return outcome;
  }
  const SmtpAccount& account = job.account;
  // What the handle points at is declared first, so that it outlives the
  // handle's cleanup (which may still talk to the server).
  Upload upload{FormatMail(job.message, MailDate(std::time(nullptr)), NewMessageId(job.message.from))};
  const std::string url = "smtp://" + account.host + ":" + std::to_string(account.port);
  const std::string from = "<" + job.message.from + ">";
  // Zeroed so that an empty buffer means libcurl gave no detail. It is declared before the handle
  // because libcurl may write to it until cleanup.
  char error[CURL_ERROR_SIZE] = {};
  // libcurl keeps the pointer to this list without copying it, so it must outlive the transfer.
  const CurlList recipients(curl_slist_append(nullptr, ("<" + job.message.to + ">").c_str()));
  const CurlEasy easy(curl_easy_init());
  CURL* curl = easy.get();
  if (!curl) {
    outcome.error = "the mail client could not start";
    return outcome;
  }

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  // Demands encryption: if the upgrade fails, the transfer fails too and does not go on in plain
  // text. The cast is needed because curl_easy_setopt is variadic and reads a long here.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!account.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, account.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  // Keeps libcurl from using signals for timeouts, which do not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, account.connect_timeout);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, account.total_timeout);
  // Progress calls are off by default; without this line CheckAbort would not run and a shutdown
  // would have to wait for the transfer's own end or time limit.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    outcome.sent = true;
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    outcome.error = kAbandoned;
  } else {
    // Gives "general reason (detail) [code]", leaving out the detail when it is empty or repeats
    // the reason. The password is scrubbed from the joined text, since the detail may quote the
    // server.
    std::string reason = curl_easy_strerror(code);
    if (error[0] != '\0' && reason != error) reason += std::string(" (") + error + ")";
    outcome.error =
        Scrubbed(WithoutMeasuredTime(reason) + " [" + std::to_string(static_cast<int>(code)) + "]", account.password);
  }
  return outcome;
}

}  // namespace

// Shared ownership lets a task on the main thread's queue hold a weak pointer and find out whether
// the client still exists.
struct MailClient::Impl : std::enable_shared_from_this<MailClient::Impl> {
  mutable std::mutex mutex;
  std::condition_variable wake;  // the worker: a job or the stop
  std::condition_variable idle;  // waiters: a job finished
  std::deque<Job> queue;
  std::deque<Finished> finished;  // in the order of the sends
  // Sends queued or running. A send leaves the count after its outcome is stored, so zero does not
  // mean that its handler has run.
  int pending = 0;
  bool virtual_time = false;
  bool frames_wait = true;
  std::int64_t latency_ns = 0;
  // Virtual time: when each send not yet handed back is due, oldest first.
  std::deque<std::int64_t> due;
  bool stopping = false;
  // Replay: sends waiting for their recorded outcome, in the order sent.
  bool replay = false;
  // Used without the mutex by SendAsync and Replay, which belong to the main thread; the worker
  // does not touch it.
  std::deque<Finished> replayed;
  std::vector<MailOutcome> replayed_at_shutdown;
  // Atomic because CheckAbort reads it in mid-transfer without the mutex.
  std::atomic<bool> abort{false};
  std::thread worker;

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // Waking to an empty queue means a stop. Jobs still queued would be sent first, which is
        // why Shutdown empties the queue before it sets the flag.
        if (queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      MailOutcome outcome = Send(job, abort);
      job.account.password.assign(job.account.password.size(), '\0');
      {
        std::lock_guard lock(mutex);
        finished.push_back({std::move(outcome), std::move(job.on_done)});
      }
      // Posted before the send stops counting as pending, so that whoever
      // waited for idle finds its outcome on the main thread's queue. On
      // the virtual clock Pump hands it back when it falls due instead.
      if (!virtual_time) {
        // The task may run after the client is destroyed; the weak pointer then fails to lock and
        // nothing happens. One task delivers everything finished so far, so a later one may find
        // nothing.
        std::weak_ptr<Impl> self = weak_from_this();
        MainThread::Post([self] {
          if (auto impl = self.lock()) impl->Deliver(true);
        });
      }
      {
        std::lock_guard lock(mutex);
        --pending;
      }
      idle.notify_all();
    }
  }

  // Traces the outcomes that arrived; with handlers, runs them too.
  void Deliver(bool run_handlers) {
    // Taken out in one swap so that handlers run unlocked: one that calls SendAsync would
    // otherwise block on the mutex its own thread holds.
    std::deque<Finished> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(finished);
      due.clear();
    }
    for (Finished& f : batch) {
      TraceOutcome(f.outcome);
      if (run_handlers && f.on_done) f.on_done(f.outcome);
    }
  }
};

// libcurl is opened by the first send, on the worker (CurlLibrary::Use).
MailClient::MailClient() : impl_(std::make_shared<Impl>()) {}

MailClient::~MailClient() {
  // The worker uses the state through a plain reference, so it must be joined before impl_ is
  // released. After an earlier Shutdown this returns at once.
  Shutdown(std::chrono::milliseconds(0));
  if (g_installed == this) g_installed = nullptr;
}

void MailClient::SendAsync(SmtpAccount account, MailMessage message, std::string user_token, Handler on_done) {
  Log::Trace("mail send " + QuoteForTrace(user_token) + " to " + QuoteForTrace(message.to) + " subject " + QuoteForTrace(message.subject) +
             " body " + QuoteForTrace(message.body));
  Impl& s = *impl_;
  if (s.replay) {
    account.password.assign(account.password.size(), '\0');
    s.replayed.push_back({{std::move(user_token), false, {}}, std::move(on_done)});
    return;
  }
  {
    std::lock_guard lock(s.mutex);
    if (!s.stopping) {
      ++s.pending;
      // Sent at 1000 with a latency of 500, a mail is due at 1500. Entries follow the order of the
      // queue, which lets Pump pair the front of due with the front of finished.
      if (s.virtual_time) s.due.push_back(Time::timeNs() + s.latency_ns);
      s.queue.push_back({std::move(account), std::move(message), std::move(user_token), std::move(on_done),
                         WebTransfers::NetworkDown()});
      // The first send starts the thread. It can take the job once this lock is released.
      if (!s.worker.joinable()) s.worker = std::thread([&s] { s.Run(); });
      s.wake.notify_one();
      return;
    }
  }
  // Reached when the client is stopping. The arguments are still whole, as they are moved from
  // just in the branches that return. The handler runs before SendAsync itself returns.
  const MailOutcome outcome{std::move(user_token), false, "the mail client has shut down"};
  TraceOutcome(outcome);
  if (on_done) on_done(outcome);
}

void MailClient::UseVirtualTime(std::int64_t latency_ns) {
  // The worker reads virtual_time without the lock, so this has to be called before the first send
  // starts it.
  std::lock_guard lock(impl_->mutex);
  impl_->virtual_time = true;
  impl_->latency_ns = latency_ns;
}

void MailClient::SetFramesWait(bool wait) {
  std::lock_guard lock(impl_->mutex);
  impl_->frames_wait = wait;
}

void MailClient::UseReplay() { impl_->replay = true; }

bool MailClient::Replay(MailOutcome outcome) {
  Impl& s = *impl_;
  auto it = std::find_if(s.replayed.begin(), s.replayed.end(),
                         [&](const Finished& f) { return f.outcome.token == outcome.token; });
  if (it == s.replayed.end()) return false;
  // Joins the recorded outcome with the waiting send's own handler; the placeholder outcome stored
  // by SendAsync is dropped.
  Finished f{std::move(outcome), std::move(it->on_done)};
  s.replayed.erase(it);
  // Handed over where a real send's outcome is: the main thread's queue.
  MainThread::Post([f = std::move(f)] {
    TraceOutcome(f.outcome);
    if (f.on_done) f.on_done(f.outcome);
  });
  return true;
}

void MailClient::ReplayAtShutdown(MailOutcome outcome) { impl_->replayed_at_shutdown.push_back(std::move(outcome)); }

void MailClient::SetOutcomeRecorder(Handler recorder) { g_recorder = std::move(recorder); }

void MailClient::Pump(std::int64_t now_ns) {
  Impl& s = *impl_;
  std::unique_lock lock(s.mutex);
  // With sends due at 1500 and 1700, a frame at 1600 hands back the first and leaves the second.
  // The conditions are read again on each round because a handler, run unlocked, may have sent
  // another mail or shut the client down.
  while (s.virtual_time && !s.due.empty() && s.due.front() <= now_ns) {
    // The due entry stays in place, so the next frame tries again.
    if (!s.frames_wait && s.finished.empty()) break;
    // Bounded by the send's own time limits.
    s.idle.wait(lock, [&] { return !s.finished.empty(); });
    Finished f = std::move(s.finished.front());
    s.finished.pop_front();
    s.due.pop_front();
    lock.unlock();
    TraceOutcome(f.outcome);
    if (f.on_done) f.on_done(f.outcome);
    lock.lock();
  }
}

bool MailClient::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // True at once when nothing is pending, which includes a replay, whose sends are not counted.
  // After a timeout the result is the condition's value at that moment.
  return impl_->idle.wait_for(lock, timeout, [&] { return impl_->pending == 0; });
}

int MailClient::Shutdown(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  {
    std::unique_lock lock(s.mutex);
    // A repeated call finds the worker already joined, or never started, and has nothing to do.
    if (s.stopping && !s.worker.joinable()) return 0;
    s.idle.wait_for(lock, grace, [&] { return s.pending == 0; });
    for (Job& job : s.queue)
      s.finished.push_back({{job.token, false, std::string(kAbandoned)}, {}});
    // Takes off the jobs the worker never got. With one send running and two queued, pending goes
    // from 3 to 1.
    s.pending -= static_cast<int>(s.queue.size());
    s.queue.clear();
    // A replay's sends end as the recorded session's did at its end.
    for (MailOutcome& outcome : s.replayed_at_shutdown) {
      const auto it = std::find_if(s.replayed.begin(), s.replayed.end(),
                                   [&](const Finished& f) { return f.outcome.token == outcome.token; });
      if (it == s.replayed.end()) continue;
      s.replayed.erase(it);
      s.finished.push_back({std::move(outcome), {}});
    }
    s.replayed_at_shutdown.clear();
    s.stopping = true;
    // Set under the same lock that emptied the queue: an idle worker wakes to find no job and
    // returns, and a running send stops at its next progress call.
    s.abort = true;
  }
  s.wake.notify_all();
  // Joined with the mutex released, because the worker needs it to store its last outcome.
  if (s.worker.joinable()) s.worker.join();
  int abandoned = 0;
  {
    std::lock_guard lock(s.mutex);
    // Read after the join, so an aborted running send is counted too. Sends that failed for
    // another reason are not.
    for (const Finished& f : s.finished) abandoned += f.outcome.error == kAbandoned ? 1 : 0;
  }
  if (abandoned > 0)
    Log::Warning(std::to_string(abandoned) + (abandoned == 1 ? " mail was" : " mails were") +
                 " not sent: the app quit before the mail server answered");
  // Traces the remaining outcomes without running their handlers. Tasks the worker posted earlier
  // will then find the queue empty.
  s.Deliver(false);
  return abandoned;
}

void MailClient::Install(MailClient* client) { g_installed = client; }
MailClient* MailClient::Installed() { return g_installed; }

}  // namespace engine
