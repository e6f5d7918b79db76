#pragma once
// A plain-text mail and its form on the wire (RFC 5322 with MIME headers).
#include <ctime>
#include <string>
#include <string_view>

namespace engine {

struct MailMessage {
  std::string from;     // sender address, "user@example.org"
  std::string to;       // the one recipient's address
  std::string subject;  // one line, UTF-8
  std::string body;     // UTF-8; lines end with "\n" (or "\r\n", or "\r")
};

// Whether text is a bare address the mail client accepts: printable ASCII
// without spaces, angle brackets, quotes or other specials, one '@' with a
// non-empty part on each side. Anything else could smuggle commands into
// the SMTP dialogue or headers into the message.
bool IsMailAddress(std::string_view text);

// "Wed, 23 Dec 2026 23:30:05 +0100": when, in the machine's time zone.
std::string MailDate(std::time_t when);

// "<32 random hex digits@domain>"; domain from the sender's address.
std::string NewMessageId(std::string_view sender);

// The message as it goes to the server's DATA command, every line ending
// in CRLF: Date, From, To, Subject (RFC 2047 encoded when not ASCII),
// Message-ID, MIME-Version, Content-Type text/plain in UTF-8 and a
// transfer encoding, an empty line, the body. The body goes as 7bit when it
// is ASCII in lines of at most 998 bytes, else quoted-printable. Leading
// dots are left as they are: the SMTP transfer stuffs them.
std::string FormatMail(const MailMessage& message, std::string_view date, std::string_view message_id);

}  // namespace engine
