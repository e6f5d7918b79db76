/*
 * Builds the text of a mail as an SMTP server receives it, together with the date, message id and
 * address check that go with it. FormatMail splits the body into lines, picks one transfer
 * encoding for the whole body, then writes the headers, an empty line and the lines. The subject
 * is encoded separately, since the transfer encoding does not cover headers. Addresses, date and
 * id are copied in unchecked, so the caller must run IsMailAddress on the addresses first.
 */
#include "engine/mail/mail_message.h"

#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kMaxLine = 998;       // octets per line, CRLF excluded
constexpr std::size_t kQuotedLine = 76;     // quoted-printable line length
// A multiple of 3, so a full word needs no padding. With "=?UTF-8?B?" and "?=" it is 72 characters
// long, within the 75 that RFC 2047 allows.
constexpr std::size_t kWordBytes = 45;      // UTF-8 bytes per encoded word (60 base64 characters)
constexpr std::string_view kHex = "0123456789ABCDEF";

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The body's lines without their line ends: "\r\n", "\n" and a lone "\r"
// all end a line. A last line without an end still counts.
std::vector<std::string_view> Lines(std::string_view text) {
  // The views point into text, which must outlive them. "a\r\n\nb" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void AppendQuotedLine(std::string& out, std::string_view line) {
  std::size_t column = 0;
  // Pieces are never split: at column 73 a single character still fits, but "=C3" would reach 76
  // and moves to the next line whole.
  auto put = [&](std::string_view piece) {
    // A soft break keeps every line within the limit, the "=" included.
    if (column + piece.size() > kQuotedLine - 1) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    // "=" starts an escape, so it is always coded. A space or tab is coded only at the end of the
    // line, where mail servers may strip it.
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
    if (literal) {
      const char ch = static_cast<char>(c);
      put(std::string_view(&ch, 1));
    } else {
      // Each byte is coded by itself: "é" is C3 A9 in UTF-8 and becomes "=C3=A9".
      const std::array<char, 3> code{'=', kHex[c >> 4], kHex[c & 15]};
      put(std::string_view(code.data(), code.size()));
    }
  }
  out += "\r\n";
}

std::string Base64(std::string_view bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise spread its sign
    // over the other bits. "Man" becomes "TWFu".
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // One or two bytes are left, and padding fills the group to four characters: "Ma" gives
    // "TWE=", "M" gives "TQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A subject is one line: line breaks and other control characters become
// spaces. ASCII goes as it is; anything else in RFC 2047 encoded words cut
// on character boundaries, one per folded line.
std::string SubjectHeader(std::string_view subject) {
  std::string clean;
  for (const char c : subject) {
    const auto u = static_cast<unsigned char>(c);
    clean += (u < 0x20 || u == 0x7f) ? ' ' : c;
  }
  // The 9 is the length of "Subject: ". A longer ASCII subject is folded into encoded words too.
  if (IsAscii(clean) && clean.size() + 9 <= kMaxLine) return "Subject: " + clean + "\r\n";
  std::string out = "Subject:";
  std::size_t start = 0;
  while (start < clean.size()) {
    // Steps back while the cut would fall on a continuation byte: a character in bytes 44 to 46
    // moves the end from 45 to 44. Stopping at start + 1 guarantees progress on malformed UTF-8.
    std::size_t end = std::min(clean.size(), start + kWordBytes);
    while (end < clean.size() && end > start + 1 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    out += " =?UTF-8?B?" + Base64(std::string_view(clean).substr(start, end - start)) + "?=";
    start = end;
    // The next word's leading space makes this a fold, and readers drop the space between two
    // encoded words.
    if (start < clean.size()) out += "\r\n";
  }
  return out + "\r\n";
}

}  // namespace

bool IsMailAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return false;
  if (text.find('@', at + 1) != std::string_view::npos) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses CR and LF along with spaces, so an address cannot start a new header or command.
    if (u <= 0x20 || u >= 0x7f) return false;
    if (std::string_view("<>()[]\\,;:\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string MailDate(std::time_t when) {
  std::tm local{};
  // Send calls this on the worker, and plain localtime shares one buffer between threads.
  localtime_r(&when, &local);
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // In minutes, with the sign split off before dividing: -12600 seconds gives 210 minutes and
  // prints as "-0330".
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string NewMessageId(std::string_view sender) {
  std::random_device device;
  std::string id = "<";
  // Four 32-bit values of eight hex digits each, highest digit first.
  for (int i = 0; i < 4; ++i) {
    const unsigned v = device();
    for (int shift = 28; shift >= 0; shift -= 4) id += kHex[(v >> shift) & 15];
  }
  const std::size_t at = sender.find('@');
  const std::string_view domain = at == std::string_view::npos ? std::string_view() : sender.substr(at + 1);
  id += "@";
  // A sender without '@' leaves the domain empty; "x@" then fails the check and "localhost" is
  // used.
  id += IsMailAddress("x@" + std::string(domain)) ? domain : "localhost";
  return id + ">";
}

std::string FormatMail(const MailMessage& message, std::string_view date, std::string_view message_id) {
  const std::vector<std::string_view> lines = Lines(message.body);
  bool plain = IsAscii(message.body);
  // One line of 999 bytes is enough to send an all-ASCII body as quoted-printable.
  for (std::string_view line : lines) plain = plain && line.size() <= kMaxLine;

  std::string out;
  out += "Date: " + std::string(date) + "\r\n";
  out += "From: " + message.from + "\r\n";
  out += "To: " + message.to + "\r\n";
  out += SubjectHeader(message.subject);
  out += "Message-ID: " + std::string(message_id) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += plain ? "Content-Transfer-Encoding: 7bit\r\n" : "Content-Transfer-Encoding: quoted-printable\r\n";
  out += "\r\n";
  // An empty body has no lines, so the mail then ends with the empty line after the headers.
  for (std::string_view line : lines) {
    if (plain) {
      out += line;
      out += "\r\n";
    } else {
      AppendQuotedLine(out, line);
    }
  }
  return out;
}

}  // namespace engine
