/*
 * Rewrites text so that it fits on one log or trace line, and strips measured times from messages.
 * The two trace functions share one escaping routine and differ only in how they treat double
 * quotes.
 */
#include "engine/base/log_text.h"

#include <cstdio>
#include <regex>

namespace engine {

std::string EscapeForLog(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      // The high then the low half of the byte: 0x1b becomes \x1b.
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool escape_quote) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Backslashes are doubled so that a backslash followed by n in the text stays distinct from an
    // escaped newline.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"' && escape_quote) {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(u));
      out += hex;
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string EscapeForTrace(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, false);
  return out;
}

std::string QuoteForTrace(std::string_view text) {
  std::string out = "\"";
  AppendEscaped(out, text, true);
  out += '"';
  return out;
}

std::string WithoutMeasuredTime(std::string text) {
  // Static, so the pattern is compiled once. "timed out after 12 ms" becomes "timed out".
  static const std::regex after(" after [0-9]+ ms");
  return std::regex_replace(text, after, "");
}

}  // namespace engine
