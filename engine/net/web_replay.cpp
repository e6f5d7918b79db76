/*
 * Pairs web requests with recorded answers by exact address, in whichever order the two arrive. A
 * starting request goes to ReplayWait, which takes an early answer or queues the request; Answer
 * does the reverse, and both end in Apply, which fills in the outcome and passes the request on
 * for the pump to deliver. In the other direction, ReplayObserve turns a delivered request into a
 * WebAnswer for the recorder, whether replay is on or not.
 */
#include "engine/net/web_replay.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>

#include "engine/base/process_state.h"
#include "engine/core/time.h"
#include "engine/net/transfer.h"

namespace engine {
namespace {

// For one address at most one of the two lists has entries, since each side looks in the other's
// list before adding to its own. The request pointers are not owned, so a released request has to
// be taken out through ReplayForget.
struct ReplayState {
  bool on = false;
  std::map<std::string, std::deque<WebRequest::Impl*>> waiting;
  std::map<std::string, std::deque<WebAnswer>> early;
  WebReplay::Recorder recorder;
};

ReplayState& R() {
  static ReplayState state;
  return state;
}

const ProcessState kWebReplayState{"web replay", [] {
  WebReplay::Enable(false);
  WebReplay::SetRecorder({});
}};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void Apply(WebRequest::Impl& r, WebAnswer answer) {
  r.result = answer.result;
  r.code = answer.code;
  r.status_line = std::move(answer.status_line);
  r.response_headers = std::move(answer.headers);
  r.body = std::move(answer.body);
  // A protocol error's text is rebuilt from the status line, because ReplayObserve records error
  // text for connection errors only.
  if (r.result == WebResult::ConnectionError)
    r.error = std::move(answer.error);
  else if (r.result == WebResult::ProtocolError)
    r.error = r.status_line.empty() ? "HTTP error " + std::to_string(r.code) : r.status_line;
  transfers::CompleteReplayed(r);
}

}  // namespace

namespace transfers {

void ReplayWait(WebRequest::Impl& r) {
  ReplayState& s = R();
  auto early = s.early.find(r.url);
  if (early != s.early.end() && !early->second.empty()) {
    WebAnswer answer = std::move(early->second.front());
    early->second.pop_front();
    Apply(r, std::move(answer));
    return;
  }
  s.waiting[r.url].push_back(&r);
}

void ReplayForget(WebRequest::Impl& r) {
  auto it = R().waiting.find(r.url);
  if (it != R().waiting.end()) std::erase(it->second, &r);
}

void ReplayObserve(const WebRequest::Impl& r) {
  const ReplayState& s = R();
  if (!s.recorder) return;
  WebAnswer answer;
  answer.result = r.result;
  // A transfer cut mid-body may already have a status such as 200; it is recorded as 0.
  answer.code = r.result == WebResult::ConnectionError ? 0 : r.code;
  answer.status_line = r.status_line;
  for (const auto& [name, value] : r.response_headers)
    if (WebReplay::HeaderMatters(name)) answer.headers.emplace_back(name, value);
  answer.body = r.body;
  if (r.result == WebResult::ConnectionError) answer.error = r.error;
  s.recorder(r.url, answer);
}

}  // namespace transfers

void WebReplay::Enable(bool on) {
  ReplayState& s = R();
  s.on = on;
  if (!on) {
    s.waiting.clear();
    s.early.clear();
  }
}

bool WebReplay::enabled() { return R().on; }

void WebReplay::Answer(const std::string& url, WebAnswer answer) {
  ReplayState& s = R();
  auto it = s.waiting.find(url);
  // An emptied deque stays in the map, so a found entry may still hold nothing.
  if (it == s.waiting.end() || it->second.empty()) {
    s.early[url].push_back(std::move(answer));
    return;
  }
  WebRequest::Impl* r = it->second.front();
  it->second.pop_front();
  Apply(*r, std::move(answer));
}

void WebReplay::SetRecorder(Recorder recorder) { R().recorder = std::move(recorder); }

bool WebReplay::HeaderMatters(std::string_view name) { return SameName(name, "Content-Type"); }

}  // namespace engine
