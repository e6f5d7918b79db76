#pragma once
// Web requests: a GET with request headers, run by the engine's transfer
// machinery from the frame loop and awaited by a routine.
//
//   auto www = engine::WebRequest::Get(url);
//   www->SetRequestHeader("User-Agent", "...");
//   co_await www->Send();            // resumes in the frame after completion
//   if (www->result() == engine::WebResult::Success) Use(www->text());
//
// Releasing the request (destroying it) frees it, and aborts its transfer
// when it is still in flight; a routine that holds its request in a local
// therefore aborts the transfer when it is stopped. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/routine/routine.h"

namespace engine {

enum class WebResult {
  InProgress,       // not sent yet, or in flight
  Success,          // an answer with a status below 400
  ConnectionError,  // no complete answer: refused, name not found, TLS refused, cut mid-body
  ProtocolError,    // an answer with an HTTP error status (400 or more)
};

// "in progress", "success", "connection error", "protocol error".
std::string_view WebResultName(WebResult result);

// A server's address without the slashes it ends with, so that a path
// joins it with exactly one ("http://host/" and "http://host" alike).
std::string WithoutTrailingSlashes(std::string address);

class WebRequest {
public:
  // A GET of url (http or https). Nothing is sent before Send().
  static std::unique_ptr<WebRequest> Get(std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Before Send(); a later call with the same name (any case) replaces it.
  void SetRequestHeader(std::string name, std::string value);

  // The most body bytes the answer may have (before Send()). An answer
  // whose Content-Length says more is stopped before its body, one that
  // sends more is stopped as the bytes arrive: it fails as a protocol error
  // "the answer is larger than N bytes" and keeps no body, so nothing of it
  // is saved or parsed.
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{16} << 20;
  void SetMaxBytes(std::size_t max_bytes);

  // Starts the transfer (once; later calls only return the awaiter).
  // co_await the result to resume in the frame after the request completes.
  WaitFor Send();
  AsyncOperation& operation();

  const std::string& url() const;
  bool isDone() const;
  WebResult result() const;
  // Empty on success; what went wrong otherwise ("HTTP/1.1 404 Not Found",
  // "Couldn't connect to server", ...).
  const std::string& error() const;
  // The HTTP status of the last answer; 0 when none came.
  long responseCode() const;

  // The body as received, byte for byte (also the body of an error status).
  const std::string& bytes() const;
  // The body as UTF-8 text, converted from the character set the response's
  // Content-Type names (UTF-8 when it names none or one this machine does not
  // know).
  std::string text() const;
  // The value of a response header of the last answer (name in any case);
  // empty when absent.
  std::string GetResponseHeader(std::string_view name) const;

  struct Impl;

private:
  explicit WebRequest(std::string url);
  std::unique_ptr<Impl> impl_;
};

// The character set named by a Content-Type value ("text/plain;
// charset=ISO-8859-1" gives "ISO-8859-1"); empty when none.
std::string CharsetOf(std::string_view content_type);
// body in charset as UTF-8; unchanged for UTF-8, an empty or an unknown
// character set, or bytes that are not valid in it.
std::string ToUtf8(std::string_view body, std::string_view charset);

}  // namespace engine
