#include "engine/net/curl_library.h"

namespace engine {

CurlLibrary::CurlLibrary() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlLibrary::~CurlLibrary() {
  if (ready_) curl_global_cleanup();
}

void CurlLibrary::Use() {
  // Made on the first call, thread-safely; destroyed after every static
  // object whose construction called Use() (the web transfers' state).
  static CurlLibrary library;
}

}  // namespace engine
