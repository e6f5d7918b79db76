#pragma once
// Inside engine/net and engine/mail only: libcurl's process-wide set-up,
// and owners of the handles it hands out.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine {

// libcurl is not linked: it is opened and set up (curl_global_init) on the
// first Use() from any thread, the others waiting for it, and never taken
// down (see engine/platform/optional_libraries.h). Whatever makes a libcurl
// handle calls Use() first and gives up, saying Problem(), when it fails.
class CurlLibrary {
public:
  // Opens and sets libcurl up on the first call; true when it can be used.
  static bool Use();
  // True once it is open and set up; never opens it.
  static bool IsReady();
  // Why it cannot be used ("libcurl.so.4 cannot be loaded: ..."); empty
  // while untried or usable.
  static std::string Problem();

  CurlLibrary() = delete;
};

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// An easy handle, cleaned up when it goes.
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
// A string list (headers, recipients), freed when it goes.
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

}  // namespace engine
