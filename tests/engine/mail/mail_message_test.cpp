/*
 * Checks the text form of a mail, from its headers to the last line end, without sending anything.
 * FormatMail is given the date and the message id from outside, so its result can be compared
 * exactly; the functions that make those two values are tested by themselves. The main rules are
 * that lines end in CRLF, that the body is encoded only when it has to be, and that neither a
 * subject nor an address can smuggle in a line of its own.
 */
#include "engine/mail/mail_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using engine::FormatMail;
using engine::MailMessage;

// The first empty line parts the headers from the body, and the 4 skips the two line ends that
// form it.
std::string BodyOf(const std::string& wire) { return wire.substr(wire.find("\r\n\r\n") + 4); }

// Keeps the line end of the last header, so a search for a header together with its CRLF also
// works for the last one.
std::string HeadersOf(const std::string& wire) { return wire.substr(0, wire.find("\r\n\r\n") + 2); }

TEST(MailMessageTest, BodiesGoOutInCrlfLinesWithTheLeastEncodingThatKeepsThemIntact) {
  struct Case {
    const char* name;
    std::string body;
    const char* encoding;
    std::string wire_body;
  };
  // One character over the 998 that a line may have, which is enough to force the encoding.
  const std::string long_line(999, 'x');
  // Text that is not ASCII or a line that is too long leads to quoted-printable, and the rest
  // stays as it is. That is why "a=b " goes out unchanged, while a trailing space in an encoded
  // body becomes =20: receivers may drop a bare one.
  const Case cases[] = {
      {"lf lines", "Hi\nthere\n", "7bit", "Hi\r\nthere\r\n"},
      {"crlf and lone cr", "a\r\nb\rc\n", "7bit", "a\r\nb\r\nc\r\n"},
      {"no final line end", "abc", "7bit", "abc\r\n"},
      {"empty lines kept", "\n\nx\n", "7bit", "\r\n\r\nx\r\n"},
      {"empty body", "", "7bit", ""},
      // The SMTP transfer stuffs leading dots; the message keeps them.
      {"dot lines", ".\n..x\n", "7bit", ".\r\n..x\r\n"},
      {"accents", "Olá, ação!\n", "quoted-printable", "Ol=C3=A1, a=C3=A7=C3=A3o!\r\n"},
      {"equals and trailing space", "a=b \n", "7bit", "a=b \r\n"},
      {"trailing space when encoded", "é \n", "quoted-printable", "=C3=A9=20\r\n"},
      {"over-long line", long_line + "\n", "quoted-printable", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wire = FormatMail({"a@b.test", "c@d.test", "S", c.body}, "DATE", "<id@b.test>");
    EXPECT_NE(HeadersOf(wire).find(std::string("Content-Transfer-Encoding: ") + c.encoding + "\r\n"),
              std::string::npos);
    // An empty wire_body has two meanings. For the empty body it is the expected result, and for
    // the over-long line it means that only the encoding and the line lengths are checked.
    if (!c.wire_body.empty() || c.body.empty()) {
      EXPECT_EQ(BodyOf(wire), c.wire_body);
    }
    // Every line ends in CRLF and none is longer than SMTP allows.
    std::size_t start = 0;
    for (std::size_t at = wire.find('\n'); at != std::string::npos; at = wire.find('\n', start)) {
      ASSERT_GT(at, 0u);
      EXPECT_EQ(wire[at - 1], '\r');
      // Counted without the CRLF: for "Hi" at the start of a text the line feed is at 3, and 3 - 1
      // - 0 gives 2.
      EXPECT_LE(at - 1 - start, 998u);
      start = at + 1;
    }
    // Nothing may follow the last line feed, so the message ends with a complete line.
    EXPECT_EQ(start, wire.size());
  }
}

TEST(MailMessageTest, QuotedPrintableLinesStayWithinSeventySixCharacters) {
  // The ç forces the encoding, and the long runs on both sides of it force line breaks that are
  // not part of the text.
  const std::string body = std::string(300, 'a') + "ç" + std::string(998, 'b') + "\n";
  const std::string encoded = BodyOf(FormatMail({"a@b.test", "c@d.test", "S", body}, "D", "<i@b>"));
  std::size_t start = 0;
  std::string decoded;
  for (std::size_t at = encoded.find("\r\n"); at != std::string::npos; at = encoded.find("\r\n", start)) {
    const std::string line = encoded.substr(start, at - start);
    EXPECT_LE(line.size(), 76u);
    // A line that ends in "=" goes on in the next one, so the sign is cut off and no break is
    // added. The escapes themselves are left alone, which is why the ç is expected as =C3=A7.
    decoded += line.ends_with("=") ? line.substr(0, line.size() - 1) : line + "\n";
    start = at + 2;
  }
  EXPECT_EQ(decoded, std::string(300, 'a') + "=C3=A7" + std::string(998, 'b') + "\n");
}

TEST(MailMessageTest, HeadersDeclareUtf8TextAndEncodeSubjectsThatAreNotAscii) {
  const std::string wire = FormatMail({"me@bellwick.test", "you@bellwick.test", "Cat Translator user feedback", "x\n"},
                                      "Wed, 23 Dec 2026 23:30:05 +0000", "<1@bellwick.test>");
  // The whole block is compared, so the order of the headers is fixed as well.
  EXPECT_EQ(HeadersOf(wire),
            "Date: Wed, 23 Dec 2026 23:30:05 +0000\r\n"
            "From: me@bellwick.test\r\n"
            "To: you@bellwick.test\r\n"
            "Subject: Cat Translator user feedback\r\n"
            "Message-ID: <1@bellwick.test>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 7bit\r\n");

  // A line break in a subject cannot start a header of its own.
  const std::string injected = HeadersOf(FormatMail({"a@b.test", "c@d.test", "Hi\r\nBcc: x@y.test", ""}, "D", "<i@b>"));
  // The CR and the LF each turn into a space, hence the two spaces after "Hi".
  EXPECT_NE(injected.find("Subject: Hi  Bcc: x@y.test\r\n"), std::string::npos);
  EXPECT_EQ(injected.find("\r\nBcc:"), std::string::npos);

  const std::string accented = HeadersOf(FormatMail({"a@b.test", "c@d.test", "Tradutor de gatos: opinião", ""}, "D", "<i@b>"));
  EXPECT_NE(accented.find("Subject: =?UTF-8?B?VHJhZHV0b3IgZGUgZ2F0b3M6IG9waW5pw6Nv?=\r\n"), std::string::npos);
}

TEST(MailMessageTest, OnlyBareAddressesAreAccepted) {
  // A domain without a dot and a numeric one are both accepted; the check is about form and not
  // about whether the address exists.
  for (const char* good : {"a@b", "first.last+tag@mail.example.org", "x_y-z@127.0.0.1"}) EXPECT_TRUE(engine::IsMailAddress(good)) << good;
  for (const char* bad : {"", "@b", "a@", "a@b@c", "no-at-sign", "[Your feedback mail]", "a b@c",
                          "a@b>\r\nRCPT TO:<x@y", "<a@b>", "a@b\n", "\"q\"@b", "ç@b"})
    EXPECT_FALSE(engine::IsMailAddress(bad)) << bad;
}

TEST(MailMessageTest, DatesFollowTheMailFormatInTheLocalZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer. The C library reads the zone again
  // only at tzset, so each change of TZ, including the restoring one, is followed by that call.
  const std::string saved = old ? old : "";
  ::setenv("TZ", "America/Sao_Paulo", 1);
  ::tzset();
  EXPECT_EQ(engine::MailDate(1798068605), "Wed, 23 Dec 2026 20:30:05 -0300");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(engine::MailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

TEST(MailMessageTest, MessageIdsAreUniqueAndCarryTheSendersDomain) {
  const std::string a = engine::NewMessageId("me@bellwick.test");
  const std::string b = engine::NewMessageId("me@bellwick.test");
  // Both ids come from the same sender, one right after the other, so the domain and a clock in
  // seconds would not be enough to tell them apart.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with("<") && a.ends_with("@bellwick.test>")) << a;
  // A sender without a usable domain still gets a well-formed id.
  EXPECT_TRUE(engine::NewMessageId("not an address").ends_with("@localhost>"));
}

}  // namespace
