#pragma once
// Recorded web answers, for replaying a session with no server: while
// replay is on, a request sends nothing and waits until an answer for its
// address is handed in (Answer); it then completes in that frame, as the
// recorded one did. And the other way round, a recorder can be told of
// every request's outcome as it completes. Main thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/web_request.h"

namespace engine {

struct WebAnswer {
  WebResult result = WebResult::ConnectionError;
  long code = 0;            // the HTTP status; 0 for a connection error
  std::string status_line;  // "HTTP/1.1 404 Not Found"
  // The headers that decide what the app does with the body (Content-Type).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // a connection error's text
};

class WebReplay {
public:
  // On: requests from now on wait for their answers (and the network being
  // down makes no difference: the answer says what happened).
  static void Enable(bool on);
  static bool enabled();
  // Completes the oldest request to url still waiting, in this frame's
  // pump; with none waiting, the next request to url gets it at once.
  static void Answer(const std::string& url, WebAnswer answer);

  using Recorder = std::function<void(const std::string& url, const WebAnswer& answer)>;
  // Called as each request completes (empty: none).
  static void SetRecorder(Recorder recorder);
  // The response headers a recording keeps.
  static bool HeaderMatters(std::string_view name);
};

}  // namespace engine
