/*
 * Keeps a GET request's settings and outcome in an Impl that the transfer machinery fills in by
 * reference. Settings can change until Send, which starts the transfer once; the result is
 * reported when the pump marks the request delivered. text() decodes the raw body by chaining
 * GetResponseHeader, CharsetOf and ToUtf8, and a failed conversion gives back the bytes unchanged.
 */
#include "engine/net/web_request.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "engine/net/transfer.h"

namespace engine {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool IsUtf8Name(std::string_view charset) {
  return charset.empty() || EqualsIgnoreCase(charset, "utf-8") || EqualsIgnoreCase(charset, "utf8");
}

}  // namespace

std::string_view WebResultName(WebResult result) {
  switch (result) {
    case WebResult::InProgress: return "in progress";
    case WebResult::Success: return "success";
    case WebResult::ConnectionError: return "connection error";
    case WebResult::ProtocolError: return "protocol error";
  }
  return "?";
}

std::string WithoutTrailingSlashes(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string CharsetOf(std::string_view content_type) {
  std::size_t pos = 0;
  // Searching for the first ';' skips the media type. For "text/plain; charset=ISO-8859-1" the
  // parameter is the trimmed text after position 10, and its '=' at 7 splits name from value.
  while ((pos = content_type.find(';', pos)) != std::string_view::npos) {
    ++pos;
    std::size_t end = content_type.find(';', pos);
    std::string_view param = Trim(content_type.substr(pos, end == std::string_view::npos ? end : end - pos));
    const std::size_t eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsIgnoreCase(Trim(param.substr(0, eq)), "charset")) continue;
    std::string_view value = Trim(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

std::string ToUtf8(std::string_view body, std::string_view charset) {
  if (IsUtf8Name(charset) || body.empty()) return std::string(body);
  const std::string from(charset);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(body);
  // A first guess: 10 bytes get room for 56, and the E2BIG branch doubles that when it is not
  // enough.
  std::string out(body.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  bool ok = true;
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        // iconv has already moved the input pointer past what it converted, so the loop resumes
        // there. The output pointer is rebuilt from the count written, as resize may move the
        // buffer.
        const std::size_t used = out.size() - out_left;
        out.resize(out.size() * 2);
        out_ptr = out.data() + used;
        out_left = out.size() - used;
        continue;
      }
      // Invalid or cut-off input drops the partial output, so the caller gets the whole original
      // body, never a mix.
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::string(body);
  out.resize(out.size() - out_left);
  return out;
}

WebRequest::WebRequest(std::string url) : impl_(std::make_unique<Impl>()) { impl_->url = std::move(url); }

// Release runs while the Impl still exists, since the transfer lists and libcurl may hold raw
// pointers to it until then.
WebRequest::~WebRequest() { transfers::Release(*impl_); }

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

void WebRequest::SetMaxBytes(std::size_t max_bytes) {
  if (!impl_->sent) impl_->max_bytes = max_bytes;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (impl_->sent) return;
  // A replaced header keeps its place and the spelling of its name first given.
  for (auto& [n, v] : impl_->headers)
    if (EqualsIgnoreCase(n, name)) {
      v = std::move(value);
      return;
    }
  impl_->headers.emplace_back(std::move(name), std::move(value));
}

WaitFor WebRequest::Send() {
  if (!impl_->sent) {
    // Never reset, so a request runs once, even after it fails.
    impl_->sent = true;
    transfers::Start(*impl_);
  }
  return WaitFor(impl_->op);
}

AsyncOperation& WebRequest::operation() { return impl_->op; }
const std::string& WebRequest::url() const { return impl_->url; }
bool WebRequest::isDone() const { return impl_->delivered; }
// A finished transfer still reads as in progress until the pump delivers it; the accessors below
// do not check this, so bytes() can show a partial body.
WebResult WebRequest::result() const { return impl_->delivered ? impl_->result : WebResult::InProgress; }
const std::string& WebRequest::error() const { return impl_->error; }
long WebRequest::responseCode() const { return impl_->code; }
const std::string& WebRequest::bytes() const { return impl_->body; }

std::string WebRequest::text() const { return ToUtf8(impl_->body, CharsetOf(GetResponseHeader("Content-Type"))); }

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  // The first of several headers with the same name wins.
  for (const auto& [n, v] : impl_->response_headers)
    if (EqualsIgnoreCase(n, name)) return v;
  return {};
}

}  // namespace engine
