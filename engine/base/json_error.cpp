/*
 * Turns a JSON parser's failure into a one-line message with a line and column. Position and
 * wording are worked out separately, then joined; all functions work on their arguments alone and
 * keep no state. Columns count bytes, so a multi-byte UTF-8 character advances them by more than
 * one.
 */
#include "engine/base/json_error.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace engine {
namespace {

// Line and column (both from 1) of the last character the parser read.
std::pair<std::size_t, std::size_t> LineColumn(std::string_view text, std::size_t position) {
  const std::size_t offset = std::min(position > 0 ? position - 1 : 0, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, offset - line_start + 1};
}

std::string Describe(std::string_view parser_message, int id) {
  if (id == 406) return "number out of range";
  std::string message(parser_message);
  if (const std::size_t column = message.find("column "); column != std::string::npos) {
    if (const std::size_t colon = message.find(": ", column); colon != std::string::npos)
      message.erase(0, colon + 2);
  }
  constexpr std::string_view kLastRead = "; last read: '";
  if (const std::size_t start = message.find(kLastRead); start != std::string::npos) {
    // Searched from the end, because the quoted token may itself contain this marker. "invalid
    // literal; last read: 'tx'; expected ']'" becomes "invalid literal; expected ']'"; without the
    // marker everything from the token on is dropped.
    const std::size_t expected = message.rfind("'; expected ");
    if (expected != std::string::npos && expected >= start + kLastRead.size())
      message.erase(start, expected + 1 - start);
    else
      message.erase(start);
  }
  return message;
}

}  // namespace

std::string JsonSyntaxMessage(std::string_view text, std::size_t position,
                              std::string_view parser_message, int id) {
  const auto [line, column] = LineColumn(text, position);
  return "line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": malformed JSON: " + Describe(parser_message, id);
}

std::string QuoteForMessage(std::string_view key) {
  std::string out = "\"";
  for (const char c : key) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(u));
      out += hex;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string NulByteMessage(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return {};
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < nul; ++i)
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  // Here nul is already an index, so a NUL as first byte gives column 1.
  return "line " + std::to_string(line) + ", column " + std::to_string(nul - line_start + 1) +
         ": a NUL byte; the file is cut short or is not text";
}

}  // namespace engine
