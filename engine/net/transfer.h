#pragma once
// Inside engine/net only: the state of one request and its libcurl handle,
// shared by the request and the transfer machinery.
#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/web_request.h"

namespace engine {

struct WebRequest::Impl {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  AsyncOperation op;

  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};
  bool sent = false;
  bool finished = false;   // the transfer is over (its outcome is known)
  bool delivered = false;  // the request completed for its waiter
  std::int64_t due_ns = 0; // virtual time: the frame time it completes at
  std::uint64_t sequence = 0;

  // Where the transfer machinery holds it (see web_transfers.cpp), so that
  // a release finds it without a search.
  // Replayed: waiting for its recorded answer (engine/net/web_replay.h).
  enum class Place { None, Queued, Running, Replayed, Done };
  Place place = Place::None;
  std::map<std::pair<std::int64_t, std::uint64_t>, Impl*>::iterator queue_pos;
  std::map<std::pair<std::int64_t, std::uint64_t>, Impl*>::iterator order_pos;

  std::size_t max_bytes = WebRequest::kDefaultMaxBytes;
  bool too_large = false;        // the answer passed max_bytes: stopped
  std::int64_t sent_ns = 0;      // the frame time of Send
  // The time limits in force when it was sent (WebTransfers::SetTimeouts).
  std::int64_t connect_ns = 0;
  long idle_s = 0;
  std::int64_t total_ns = 0;

  WebResult result = WebResult::InProgress;
  std::string error;
  long code = 0;
  std::string status_line;
  std::vector<std::pair<std::string, std::string>> response_headers;
  std::string body;
};

namespace transfers {
// Traces the request and queues it; it starts at once when fewer than
// WebTransfers::kMaxTransfers are running.
void Start(WebRequest::Impl& request);
// Removes a request that is released, aborting its transfer.
void Release(WebRequest::Impl& request);
// A replayed request whose answer has been filled in completes in this
// frame's pump.
void CompleteReplayed(WebRequest::Impl& request);

// In web_replay.cpp: a request that waits for its answer is handed over
// (it may get it at once); a released one is forgotten; the recorder is
// told of each completed one.
void ReplayWait(WebRequest::Impl& request);
void ReplayForget(WebRequest::Impl& request);
void ReplayObserve(const WebRequest::Impl& request);
}  // namespace transfers

}  // namespace engine
