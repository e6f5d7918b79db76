#pragma once
// Inside engine/net and engine/mail only: libcurl's process-wide set-up,
// and owners of the handles it hands out.
#include <curl/curl.h>

#include <memory>

namespace engine {

// libcurl is set up once per process (curl_global_init) and taken down when
// the process ends (curl_global_cleanup, after every static user of it has
// gone). Whatever makes a libcurl handle calls Use() first, on the main
// thread: the set-up must not race with another thread's first use of
// libcurl, so it happens before any worker starts.
class CurlLibrary {
public:
  // Sets libcurl up on the first call; later calls do nothing. When the
  // set-up fails, making a handle fails and says so.
  static void Use();

  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

private:
  CurlLibrary();
  ~CurlLibrary();

  bool ready_ = false;  // curl_global_init succeeded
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
