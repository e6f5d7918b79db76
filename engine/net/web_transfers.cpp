#include "engine/net/web_transfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "engine/core/time.h"
#include "engine/net/curl_library.h"
#include "engine/net/transfer.h"
#include "engine/net/web_replay.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/process_state.h"
#include "engine/platform/optional_libraries.h"

namespace engine {
namespace {

CURLM* NewMulti() {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, WebTransfers::kMaxConnections);
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
  return multi;
}

constexpr std::int64_t kDefaultConnectNs = 15'000'000'000;
constexpr long kDefaultIdleS = 30;
constexpr std::int64_t kDefaultTotalNs = 300'000'000'000;

// Every request sent and not yet delivered or released is in one place:
// queued (waiting for a free slot; the first due starts first, so a frame
// that waits waits for running transfers), running (its handle in the
// multi handle) or done (its outcome known, waiting for its frame). The queued
// and the running ones are also in `pending`, the done ones in `done`, both
// ordered by due time and then by send order: a frame looks only at the
// front of each, and a release erases by the position the request keeps.
using Order = std::map<std::pair<std::int64_t, std::uint64_t>, WebRequest::Impl*>;

struct State {
  ~State() {
    for (auto& [key, r] : pending)
      if (r->easy) {
        curl_multi_remove_handle(multi, r->easy);
        curl_easy_cleanup(r->easy);
        r->easy = nullptr;
      }
    if (multi) curl_multi_cleanup(multi);
  }
  CURLM* multi = nullptr;  // made once libcurl is open
  Order queue;                         // first due, first started
  Order pending;                       // queued or running
  Order done;                          // finished, not yet delivered
  long running_count = 0;
  bool virtual_time = false;
  bool frames_wait = true;
  std::int64_t latency_ns = 0;
  std::vector<std::pair<std::string, std::int64_t>> rules;
  std::string ca_file;
  std::int64_t connect_ns = kDefaultConnectNs;
  long idle_s = kDefaultIdleS;
  std::int64_t total_ns = kDefaultTotalNs;
  bool network_down = false;
  std::uint64_t sequence = 0;
  int running = 0;
};

State& S() {
  static State state;
  return state;
}

const ProcessState kWebTransfersState{"web transfers", [] { WebTransfers::Reset(); }};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<WebRequest::Impl*>(user);
  if (r->body.size() + size * count > r->max_bytes) {
    r->too_large = true;
    return 0;  // stops the transfer
  }
  r->body.append(data, size * count);
  return size * count;
}

bool IsContentLength(std::string_view name) {
  constexpr std::string_view kName = "content-length";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) return false;
  return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<WebRequest::Impl*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or an interim answer) replaces the last.
    r->status_line = std::string(line);
    r->response_headers.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // A body announced larger than the caller takes is not waited for. A
    // redirect's own body is never kept, so its length does not count.
    const std::size_t space = r->status_line.find(' ');
    const bool redirect = space != std::string::npos && space + 1 < r->status_line.size() && r->status_line[space + 1] == '3';
    if (!redirect && IsContentLength(line.substr(0, colon))) {
      unsigned long long length = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (ec == std::errc() && length > r->max_bytes) {
        r->too_large = true;
        return 0;  // stops the transfer
      }
    }
    r->response_headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

// libcurl's message without the measured time, so that traces repeat.
std::string ConnectionErrorText(const WebRequest::Impl& r, CURLcode code) {
  std::string text = r.error_buffer[0] ? std::string(r.error_buffer) : std::string(curl_easy_strerror(code));
  text = WithoutMeasuredTime(std::move(text));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void FreeHandle(WebRequest::Impl& r) {
  if (r.easy) {
    curl_multi_remove_handle(S().multi, r.easy);
    curl_easy_cleanup(r.easy);
    r.easy = nullptr;
  }
  if (r.header_list) {
    curl_slist_free_all(r.header_list);
    r.header_list = nullptr;
  }
}

// Moves a request whose outcome is known from where it was to `done`.
void MarkDone(WebRequest::Impl& r) {
  State& s = S();
  if (r.place == WebRequest::Impl::Place::Queued) s.queue.erase(r.queue_pos);
  if (r.place == WebRequest::Impl::Place::Running) --s.running_count;
  if (r.place == WebRequest::Impl::Place::Queued || r.place == WebRequest::Impl::Place::Running ||
      r.place == WebRequest::Impl::Place::Replayed)
    s.pending.erase(r.order_pos);
  r.finished = true;
  r.order_pos = s.done.emplace(std::pair(r.due_ns, r.sequence), &r).first;
  r.place = WebRequest::Impl::Place::Done;
}

void FailAtOnce(WebRequest::Impl& r, std::string error) {
  r.result = WebResult::ConnectionError;
  r.error = std::move(error);
  MarkDone(r);
}

std::string Seconds(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(ns) / 1e9);
  return text;
}

void Finish(WebRequest::Impl& r, CURLcode code) {
  State& s = S();
  curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &r.code);
  if (r.too_large) {
    r.result = WebResult::ProtocolError;
    r.error = "the answer is larger than " + std::to_string(r.max_bytes) + " bytes";
    r.body.clear();
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    // The library's text holds the measured time; ours names the limit.
    curl_off_t connected = 0;
    curl_easy_getinfo(r.easy, CURLINFO_CONNECT_TIME_T, &connected);
    std::int64_t limit = r.total_ns;
    if (connected == 0) {
      limit = r.connect_ns;
      r.error = "no connection within " + Seconds(limit) + " s";
    } else if (std::string_view(r.error_buffer).find("too slow") != std::string_view::npos) {
      limit = std::int64_t{r.idle_s} * 1'000'000'000;
      r.error = "no data for " + Seconds(limit) + " s";
    } else {
      r.error = "not complete within " + Seconds(limit) + " s";
    }
    r.result = WebResult::ConnectionError;
    // Charged its limit on the virtual clock, whatever the real wait was.
    if (s.virtual_time) r.due_ns = std::max(r.due_ns, r.sent_ns + limit);
  } else if (code != CURLE_OK) {
    r.result = WebResult::ConnectionError;
    r.error = ConnectionErrorText(r, code);
  } else if (r.code >= 400) {
    r.result = WebResult::ProtocolError;
    r.error = r.status_line.empty() ? "HTTP error " + std::to_string(r.code) : r.status_line;
  } else {
    r.result = WebResult::Success;
  }
  FreeHandle(r);
  MarkDone(r);
}

// Configures the request's handle and adds it to the multi handle.
void Launch(WebRequest::Impl& r) {
  State& s = S();
  r.easy = curl_easy_init();
  if (!r.easy) {
    FailAtOnce(r, "cannot start a transfer");
    return;
  }
  CURL* e = r.easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.error_buffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // Addresses come from downloaded documents: never file:, ftp: and the like.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, r.connect_ns / 1'000'000)));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, r.total_ns / 1'000'000)));
  // Idle: less than a byte a second for idle_s seconds.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, r.idle_s));
  if (!s.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s.ca_file.c_str());
  for (const auto& [name, value] : r.headers)
    r.header_list = curl_slist_append(r.header_list, (name + ": " + value).c_str());
  if (r.header_list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.header_list);
  if (curl_multi_add_handle(s.multi, e) != CURLM_OK) {
    FreeHandle(r);
    FailAtOnce(r, "cannot start a transfer");
    return;
  }
  s.queue.erase(r.queue_pos);
  r.place = WebRequest::Impl::Place::Running;
  ++s.running_count;
}

enum class Library { Ready, Waiting, Missing };

// libcurl is opened when a transfer first needs it. While the window's
// first frame is still to be presented, a request on the real clock waits
// for it instead (it is opened on a worker after that frame); on the
// virtual clock nothing waits, so a frame's requests run as they always do.
Library NetworkLibrary() {
  State& s = S();
  if (!CurlLibrary::IsReady()) {
    if (!s.virtual_time && IsHeldUntilFirstFrame()) return Library::Waiting;
    if (!CurlLibrary::Use()) return Library::Missing;
  }
  if (!s.multi) s.multi = NewMulti();
  return Library::Ready;
}

// Starts queued requests while slots are free; true when any started.
bool LaunchQueued() {
  State& s = S();
  if (s.queue.empty() || s.running_count >= WebTransfers::kMaxTransfers) return false;
  switch (NetworkLibrary()) {
    case Library::Ready: break;
    case Library::Waiting: return false;
    case Library::Missing:
      // Without the library no request can start: each fails at once.
      while (!s.queue.empty()) FailAtOnce(*s.queue.begin()->second, CurlLibrary::Problem());
      return false;
  }
  bool any = false;
  while (s.running_count < WebTransfers::kMaxTransfers && !s.queue.empty()) {
    Launch(*s.queue.begin()->second);
    any = true;
  }
  return any;
}

void Perform() {
  State& s = S();
  LaunchQueued();  // requests that waited for the library start now
  if (!s.multi) return;  // nothing has started
  do {
    curl_multi_perform(s.multi, &s.running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      WebRequest::Impl* r = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
      const CURLcode code = msg->data.result;
      if (r) Finish(*r, code);
    }
    // Slots freed in this round go to the queue and start at once.
  } while (LaunchQueued());
}

std::int64_t LatencyFor(const std::string& url) {
  const State& s = S();
  std::int64_t latency = s.latency_ns;
  std::size_t best = 0;
  for (const auto& [prefix, ns] : s.rules)
    if (url.starts_with(prefix) && prefix.size() >= best) {
      best = prefix.size();
      latency = ns;
    }
  return latency;
}

// Addresses come from downloaded documents: control characters would let
// one forge trace lines of its own.
std::string Shown(std::string_view text) { return EscapeForLog(text); }

void TraceOutcome(const WebRequest::Impl& r) {
  switch (r.result) {
    case WebResult::Success:
      Log::Trace("web done " + Shown(r.url) + " " + std::to_string(r.code) + " (" + std::to_string(r.body.size()) + " bytes)");
      break;
    case WebResult::ProtocolError:
      Log::Trace("web failed " + Shown(r.url) + ": protocol error: " + r.error + " (" + std::to_string(r.body.size()) +
                 " bytes)");
      break;
    default:
      Log::Trace("web failed " + Shown(r.url) + ": connection error: " + r.error);
      break;
  }
}

}  // namespace

namespace transfers {

void Start(WebRequest::Impl& r) {
  State& s = S();
  std::string line = "web GET " + Shown(r.url);
  if (!r.headers.empty()) {
    line += " (";
    for (std::size_t i = 0; i < r.headers.size(); ++i) {
      if (i) line += "; ";
      line += Shown(r.headers[i].first) + ": " + Shown(r.headers[i].second);
    }
    line += ")";
  }
  Log::Trace(line);

  r.sequence = s.sequence++;
  r.sent_ns = Time::timeNs();
  r.connect_ns = s.connect_ns;
  r.idle_s = s.idle_s;
  r.total_ns = s.total_ns;
  r.due_ns = r.sent_ns + (s.virtual_time ? LatencyFor(r.url) : 0);
  if (WebReplay::enabled()) {
    // Nothing is sent: the request waits, last in the order, for its answer.
    r.due_ns = std::numeric_limits<std::int64_t>::max();
    r.order_pos = s.pending.emplace(std::pair(r.due_ns, r.sequence), &r).first;
    r.place = WebRequest::Impl::Place::Replayed;
    ReplayWait(r);
    return;
  }
  if (s.network_down) {
    r.result = WebResult::ConnectionError;
    r.error = "Network is unreachable";
    MarkDone(r);
    return;
  }
  r.queue_pos = s.queue.emplace(std::pair(r.due_ns, r.sequence), &r).first;
  r.order_pos = s.pending.emplace(std::pair(r.due_ns, r.sequence), &r).first;
  r.place = WebRequest::Impl::Place::Queued;
  // The handle joins at once when a slot is free; it starts connecting at
  // the next frame's pump, which advances all transfers in one pass.
  LaunchQueued();
}

void Release(WebRequest::Impl& r) {
  State& s = S();
  using Place = WebRequest::Impl::Place;
  switch (r.place) {
    case Place::None: break;
    case Place::Queued: s.queue.erase(r.queue_pos); [[fallthrough]];
    case Place::Running:
      if (r.place == Place::Running) --s.running_count;
      s.pending.erase(r.order_pos);
      break;
    case Place::Replayed:
      s.pending.erase(r.order_pos);
      ReplayForget(r);
      break;
    case Place::Done: s.done.erase(r.order_pos); break;
  }
  if (r.place != Place::None) Log::Trace("web cancelled " + Shown(r.url));
  r.place = Place::None;
  FreeHandle(r);
}

void CompleteReplayed(WebRequest::Impl& r) {
  if (r.place != WebRequest::Impl::Place::Replayed) return;
  S().pending.erase(r.order_pos);
  r.place = WebRequest::Impl::Place::None;
  r.due_ns = Time::timeNs();
  MarkDone(r);
}

}  // namespace transfers

void WebTransfers::Pump(std::int64_t now_ns) {
  State& s = S();
  if (s.pending.empty() && s.done.empty()) return;
  if (!s.pending.empty()) Perform();
  if (s.virtual_time && s.frames_wait) {
    // The frame waits for every request due in it.
    while (s.multi && !s.pending.empty() && s.pending.begin()->first.first <= now_ns) {
      curl_multi_poll(s.multi, nullptr, 0, 100, nullptr);
      Perform();
    }
  }
  while (!s.done.empty() && (!s.virtual_time || s.done.begin()->first.first <= now_ns)) {
    WebRequest::Impl* r = s.done.begin()->second;
    s.done.erase(s.done.begin());
    r->place = WebRequest::Impl::Place::None;
    r->delivered = true;
    transfers::ReplayObserve(*r);
    TraceOutcome(*r);
    r->op.Complete();
  }
}

void WebTransfers::UseVirtualTime(std::int64_t latency_ns) {
  S().virtual_time = true;
  S().latency_ns = std::max<std::int64_t>(0, latency_ns);
}

void WebTransfers::SetFramesWait(bool wait) { S().frames_wait = wait; }

void WebTransfers::SetLatencyFor(std::string prefix, std::int64_t latency_ns) {
  auto& rules = S().rules;
  std::erase_if(rules, [&](const auto& rule) { return rule.first == prefix; });
  if (latency_ns >= 0) rules.emplace_back(std::move(prefix), latency_ns);
}

void WebTransfers::SetNetworkDown(bool down) { S().network_down = down; }
bool WebTransfers::NetworkDown() { return S().network_down; }

void WebTransfers::SetTimeouts(std::int64_t connect_ns, long idle_s, std::int64_t total_ns) {
  State& s = S();
  s.connect_ns = std::max<std::int64_t>(1'000'000, connect_ns);
  s.idle_s = std::max(1L, idle_s);
  s.total_ns = std::max<std::int64_t>(1'000'000, total_ns);
}

void WebTransfers::SetCaFile(std::string path) { S().ca_file = std::move(path); }
std::size_t WebTransfers::InFlight() { return S().pending.size() + S().done.size(); }

void WebTransfers::CloseIdleConnections() {
  State& s = S();
  // The connection cache belongs to the multi handle: with nothing in
  // flight, a fresh one leaves the old connections to close.
  if (s.running_count > 0 || !s.multi) return;
  curl_multi_cleanup(s.multi);
  s.multi = NewMulti();
}

void WebTransfers::Reset() {
  State& s = S();
  s.virtual_time = false;
  s.frames_wait = true;
  s.latency_ns = 0;
  s.rules.clear();
  s.ca_file.clear();
  s.network_down = false;
  s.connect_ns = kDefaultConnectNs;
  s.idle_s = kDefaultIdleS;
  s.total_ns = kDefaultTotalNs;
}

}  // namespace engine
