// libcurl, opened at its first use (see optional_libraries.h).
#define CURL_DISABLE_TYPECHECK  // the functions are defined here, not checked
#include <curl/curl.h>

#include <cstdarg>

#include "engine/platform/forwarding.h"

#define CT_CURL_FUNCTIONS(X)                                                                        \
  X(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)                           \
  X(CURL*, curl_easy_init, (void), (), nullptr)                                                     \
  X(void, curl_easy_cleanup, (CURL * curl), (curl), )                                               \
  X(CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)                          \
  X(const char*, curl_easy_strerror, (CURLcode code), (code), "the network library is not available") \
  X(curl_slist*, curl_slist_append, (curl_slist * list, const char* text), (list, text), nullptr)   \
  X(void, curl_slist_free_all, (curl_slist * list), (list), )                                       \
  X(CURLM*, curl_multi_init, (void), (), nullptr)                                                   \
  X(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi), CURLM_BAD_HANDLE)                      \
  X(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL * easy), (multi, easy), CURLM_BAD_HANDLE) \
  X(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL * easy), (multi, easy), CURLM_BAD_HANDLE) \
  X(CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running), CURLM_BAD_HANDLE) \
  X(CURLMcode, curl_multi_poll,                                                                     \
    (CURLM * multi, struct curl_waitfd * fds, unsigned int count, int timeout_ms, int* ready),      \
    (multi, fds, count, timeout_ms, ready), CURLM_BAD_HANDLE)                                       \
  X(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left), nullptr)

// Variadic, forwarded by hand below.
#define CT_CURL_VARIADIC(X)             \
  X(, curl_easy_setopt, , , )           \
  X(, curl_easy_getinfo, , , )          \
  X(, curl_multi_setopt, , , )

#define CT_CURL_ALL(X) CT_CURL_FUNCTIONS(X) CT_CURL_VARIADIC(X)
namespace {
std::string SetUp();
}  // namespace
CT_SHARED_LIBRARY(CT_CURL_ALL, "libcurl.so.4", SetUp, CurlSharedLibrary)

namespace {

// libcurl is set up once, by whichever thread opens it first, and never
// taken down: handles may live in static objects until the process ends.
// Its TLS is OpenSSL's; Debian's build also maps GnuTLS (for RTMP, which
// the engine never asks for), whose load-time set-up is skipped below.
std::string SetUp() {
  return CT_REAL(curl_global_init)(CURL_GLOBAL_DEFAULT) == CURLE_OK ? std::string() : "its set-up failed";
}

}  // namespace

CT_CURL_FUNCTIONS(CT_FORWARD)

// GnuTLS sets itself up when it is loaded unless the program defines this
// (the library's own hook: a weak function of its own returns 0), which
// app/CMakeLists.txt exports. Nothing in the process uses GnuTLS, so its
// set-up (its configuration, the PKCS #11 modules, some 0.8 MiB resident)
// never runs; a caller that did use it would call gnutls_global_init, which
// still sets it up.
extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip() { return 1; }

namespace {

// An option's number says the type of its one argument (curl.h's
// CURLOPTTYPE_* ranges, the same for easy and multi options), and libcurl
// reads it as that type: it is passed on as read.
template <typename Code, typename Option>
Code PassOn(Code (*real)(void*, Option, ...), void* handle, Option option, va_list args) {
  if (option < CURLOPTTYPE_OBJECTPOINT) return real(handle, option, va_arg(args, long));
  if (option < CURLOPTTYPE_FUNCTIONPOINT) return real(handle, option, va_arg(args, void*));
  if (option < CURLOPTTYPE_OFF_T) return real(handle, option, va_arg(args, void (*)()));
  if (option < CURLOPTTYPE_BLOB) return real(handle, option, va_arg(args, curl_off_t));
  return real(handle, option, va_arg(args, void*));  // struct curl_blob*
}

}  // namespace

extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (!Library().Load()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  const CURLcode code = PassOn(CT_REAL(curl_easy_setopt), curl, option, args);
  va_end(args);
  return code;
}

extern "C" CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  if (!Library().Load()) return CURLM_BAD_HANDLE;
  va_list args;
  va_start(args, option);
  const CURLMcode code = PassOn(CT_REAL(curl_multi_setopt), multi, option, args);
  va_end(args);
  return code;
}

// Every piece of information is written through a pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  if (!Library().Load()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return CT_REAL(curl_easy_getinfo)(curl, info, out);
}
