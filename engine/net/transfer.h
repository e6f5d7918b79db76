#pragma once
// Inside engine/net only: the state of one request and its libcurl handle,
// shared by the request and the transfer machinery.
#include <curl/curl.h>

#include <cstdint>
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

  WebResult result = WebResult::InProgress;
  std::string error;
  long code = 0;
  std::string status_line;
  std::vector<std::pair<std::string, std::string>> response_headers;
  std::string body;
};

namespace transfers {
// Configures and adds the handle; traces the request.
void Start(WebRequest::Impl& request);
// Removes a request that is released, aborting its transfer.
void Release(WebRequest::Impl& request);
// Replay (web_replay.cpp): takes a request that is starting when replay is
// on (it then sends nothing); forgets a released one; tells the recorder
// of a completed one.
bool ReplayIntercept(WebRequest::Impl& request);
void ReplayForget(WebRequest::Impl& request);
void ReplayObserve(const WebRequest::Impl& request);
}  // namespace transfers

}  // namespace engine
