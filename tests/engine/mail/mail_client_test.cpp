/*
 * Sends mails through MailClient to a local SMTP server, or to a port that accepts and stays
 * silent, and checks the outcome, the mail as the server read it and the traced lines. Tests that
 * need one finished send go through SendAndWait, which queues the mail, waits for the client to go
 * idle and then drains the main thread, where the handler runs. The tests of the virtual clock, of
 * quitting and of replay call the client themselves, because there the moment of delivery is what
 * is checked.
 */
#include "engine/mail/mail_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/base/log.h"
#include "support/smtp_test_server.h"

namespace {

using namespace std::chrono_literals;
using engine::Channel;
using engine::MailClient;
using engine::MailMessage;
using engine::MailOutcome;
using engine::SmtpAccount;
using testing_support::Certificates;
using testing_support::Header;
using testing_support::SmtpServerOptions;
using testing_support::SmtpTestServer;

constexpr const char* kUser = "sender@bellwick.test";
constexpr const char* kPassword = "s3cret-Pa55";

// The account matches the test server: its CA file lets the certificate for localhost verify. The
// password is a parameter so that a failure case can send a wrong one; a test that needs another
// host changes the returned copy.
SmtpAccount Account(int port, std::string password = kPassword) {
  SmtpAccount a;
  a.host = "localhost";
  a.port = port;
  a.user = kUser;
  a.password = std::move(password);
  a.ca_file = Certificates().ca;
  a.connect_timeout = 10;
  a.total_timeout = 20;
  return a;
}

// The sender is also the login name, so the envelope sender and the From header can both be
// compared with kUser.
MailMessage Message(std::string body, std::string subject = "Cat Translator user feedback") {
  return {kUser, "feedback@bellwick.test", std::move(subject), std::move(body)};
}

// Sends one mail and hands its outcome back on this (the main) thread.
std::optional<MailOutcome> SendAndWait(MailClient& client, SmtpAccount account, MailMessage message) {
  // Filled by the handler through a reference. It stays empty if no outcome is delivered, which is
  // why callers assert on it before they read it.
  std::optional<MailOutcome> outcome;
  client.SendAsync(std::move(account), std::move(message), "Request Email",
                   [&outcome](const MailOutcome& o) { outcome = o; });
  // The handler runs only on the main thread's turn, never on the worker.
  EXPECT_FALSE(outcome.has_value());
  // Idle means the worker is done, not that the handler has run: the outcome is still queued for
  // this thread. Draining before the wait could find nothing and return an empty outcome.
  EXPECT_TRUE(client.WaitIdle(30s));
  engine::MainThread::Drain();
  return outcome;
}

class MailClientTest : public testing::Test {
protected:
  // A skip in SetUp keeps the test body from running, so the bodies use Certificates() without
  // checking it again.
  void SetUp() override {
    if (!Certificates().why_not.empty()) GTEST_SKIP() << Certificates().why_not;
  }
  // As a member it is built before the test body and outlives the clients made there, so it
  // captures from their first line on.
  engine::LogCapture log_;
};

// One client and one server take all the cases in turn, so the loop also checks that a finished
// send leaves both usable.
TEST_F(MailClientTest, MessagesArriveIntactOverStartTls) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  MailClient client;
  struct Case {
    const char* name;
    std::string body;
    std::string subject = "Cat Translator user feedback";
  };
  // A line with a lone dot ends a mail in SMTP, so a sender doubles a leading dot and the server
  // drops one: "..two dots" travels as "...two dots". Without the doubling the second case would
  // end after "before". The accented subject has to survive its header encoding as well.
  const Case cases[] = {
      {"several lines", "Hi\nThis is line two.\n\nAnd four.\n"},
      {"a line holding a single dot", "before\n.\nafter\n"},
      {"lines starting with dots", ".start\n..two dots\n...\n"},
      {"Portuguese with accents", "Olá! O aplicativo é ótimo, mas não traduz o miado do João.\n",
       "Tradutor de gatos: opinião"},
      {"an empty message", ""},
      {"a very long line", std::string(1500, 'm') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = SendAndWait(client, Account(server.port()), Message(c.body, c.subject));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->sent) << outcome->error;
    EXPECT_EQ(outcome->token, "Request Email");
    auto mail = server.NextMail();
    ASSERT_TRUE(mail);
    EXPECT_EQ((*mail)["mail_from"], kUser);
    EXPECT_EQ((*mail)["rcpt_tos"], nlohmann::json::array({"feedback@bellwick.test"}));
    EXPECT_EQ((*mail)["text"], c.body);
    EXPECT_EQ(Header(*mail, "Subject"), c.subject);
    EXPECT_EQ(Header(*mail, "From"), kUser);
    EXPECT_EQ(Header(*mail, "To"), "feedback@bellwick.test");
    EXPECT_FALSE(Header(*mail, "Date").empty());
    EXPECT_TRUE(Header(*mail, "Message-ID").ends_with("@bellwick.test>"));
    EXPECT_EQ(Header(*mail, "Content-Type"), "text/plain; charset=\"UTF-8\"");
    // What the server read off the wire: CRLF lines only.
    const std::string raw = (*mail)["raw"];
    // Visits each line feed and looks at the byte before it. In "a\r\nb\n" the one at 2 passes and
    // the one at 4 fails, as 'b' precedes it. The test for at > 0 keeps a leading line feed from
    // reading before the string.
    for (std::size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "bare line feed at " << at;
  }
  EXPECT_EQ(log_.Count(Channel::Trace, "mail sent \"Request Email\""), std::size(cases));
}

TEST_F(MailClientTest, OnTheVirtualClockTheOutcomeComesInItsDueFrameWhateverTheServersSpeed) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  MailClient client;
  // Charges half a second to a send. The clock is set to 1 s below, so the mail is due at 1.5 s.
  client.UseVirtualTime(500'000'000);
  engine::Time::Set(0, 1'000'000'000, 0);
  std::optional<MailOutcome> outcome;
  client.SendAsync(Account(server.port()), Message("due at 1.5 s\n"), "Request Email",
                   [&outcome](const MailOutcome& o) { outcome = o; });
  ASSERT_TRUE(client.WaitIdle(30s));
  engine::MainThread::Drain();
  // The worker is finished and the main thread drained, yet one nanosecond before the due time
  // nothing may be delivered. On the virtual clock Pump decides, not the real end of the transfer.
  client.Pump(1'499'999'999);
  EXPECT_FALSE(outcome) << "handed back before it was due";
  client.Pump(1'500'000'000);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->sent) << outcome->error;

  // Due before the server has answered: the frame waits for it.
  outcome.reset();
  // The clock still reads 1 s, so this mail too is due at 1.5 s. There is no WaitIdle this time:
  // Pump at 2 s has to block until the server has answered, and outcome is read right after it.
  client.SendAsync(Account(server.port()), Message("waited for\n"), "Request Email",
                   [&outcome](const MailOutcome& o) { outcome = o; });
  client.Pump(1'500'000'000 + 500'000'000);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->sent) << outcome->error;
  EXPECT_TRUE(server.NextMail());
  // The clock is set through a static call and does not belong to the fixture, so it is put back
  // for whatever runs next in this process.
  engine::Time::Set(0, 0, 0);
}

// A port on which a connection is taken but nothing is ever said.
class SilentListener {
public:
  // Port 0 lets the kernel pick a free port, which getsockname then reads back. Listening is
  // enough for a client to connect, since the kernel completes the handshake without an accept. If
  // a call in the chain fails, port_ stays 0, which the tests assert against.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  // After the close a connection to the port is refused, which AFailureReasonCarriesNoMeasuredTime
  // uses.
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(MailClientTest, FailuresEndQuietlyAndNeverShowThePassword) {
  struct Case {
    const char* name;
    SmtpServerOptions server;
    std::string password = kPassword;
    const char* host = "localhost";
    const char* reason;  // part of the outcome's error
  };
  const auto& certs = Certificates();
  // The server without STARTTLS has to end in a failure and not in a plain connection, since going
  // on would send the password unencrypted.
  const Case cases[] = {
      {"a wrong password", {}, "not-the-password", "localhost", "Login denied"},
      {"an untrusted certificate", {.cert = certs.rogue_cert, .key = certs.rogue_key}, kPassword, "localhost",
       "SSL peer certificate"},
      {"a certificate for another host", {.cert = certs.wrong_cert, .key = certs.wrong_key}, kPassword,
       "localhost", "SSL peer certificate"},
      {"a server without STARTTLS", {.tls = false, .cert = {}, .key = {}}, kPassword, "localhost", "SSL"},
      {"a server address that is not a host name", {}, kPassword, "localhost/x?", "not a host name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count below expects exactly one failure line, so those of the previous case must go.
    log_.Clear();
    SmtpTestServer server(c.server);
    ASSERT_TRUE(server.ok()) << server.why_not();
    MailClient client;
    SmtpAccount account = Account(server.port(), c.password);
    account.host = c.host;
    auto outcome = SendAndWait(client, account, Message("Hi\n"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->sent);
    EXPECT_NE(outcome->error.find(c.reason), std::string::npos) << outcome->error;
    EXPECT_FALSE(server.NextMail(200ms)) << "the server got a mail";
    EXPECT_EQ(log_.Count(Channel::Trace, "mail failed \"Request Email\": "), 1);
    // Both passwords are searched for because the first case sends one that differs from
    // kPassword. A failed mail is also kept off the Error channel.
    for (const auto& line : log_.lines()) {
      EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find(c.password), std::string::npos) << line.text;
      EXPECT_NE(line.channel, Channel::Error) << line.text;
    }
  }
}

// A refused connection: the reason says what went wrong without the time
// it took, so the trace is the same on every run.
TEST_F(MailClientTest, AFailureReasonCarriesNoMeasuredTime) {
  // Declared outside the block because the listener must be destroyed, and its port closed, before
  // the first send.
  int port = 0;
  {
    SilentListener closed;  // a free port, closed again before the send
    port = closed.port();
  }
  ASSERT_GT(port, 0);
  MailClient client;
  for (int run = 0; run < 2; ++run) {
    auto outcome = SendAndWait(client, Account(port), Message("Hi\n"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->sent);
    EXPECT_NE(outcome->error.find("Couldn't connect to server"), std::string::npos) << outcome->error;
    // A text such as "failed after 12 ms" would match and fail the test.
    EXPECT_FALSE(std::regex_search(outcome->error, std::regex(" after [0-9]+ ms"))) << outcome->error;
  }
  const auto failed = log_.Find(Channel::Trace, "mail failed \"Request Email\": ");
  ASSERT_EQ(failed.size(), 2u);
  // Both runs use the same port and token, so a difference could come only from the reason.
  EXPECT_EQ(failed[0].text, failed[1].text);
}

TEST_F(MailClientTest, AddressesThatCouldInjectCommandsAreRefusedBeforeConnecting) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  MailClient client;
  struct Case {
    const char* from;
    const char* to;
    const char* host;
    const char* reason;
  };
  // Pasted into a RCPT TO command, the first recipient would end that command at its line break
  // and start another one for a second address. The bracketed texts are tried once as sender and
  // once as recipient.
  const Case cases[] = {
      {kUser, "x@bellwick.test>\r\nRCPT TO:<spy@elsewhere.test", "localhost", "recipient is not a mail address"},
      {"[Your mail from which messages will be sent]", "feedback@bellwick.test", "localhost",
       "sender is not a mail address"},
      {kUser, "[Your feedback mail]", "localhost", "recipient is not a mail address"},
      {kUser, "feedback@bellwick.test", "", "no mail server is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The real port is used so that a client that did connect would reach the server and show up
    // in the check after the loop.
    SmtpAccount account = Account(server.port());
    account.host = c.host;
    auto outcome = SendAndWait(client, account, {c.from, c.to, "S", "Hi\n"});
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->sent);
    EXPECT_NE(outcome->error.find(c.reason), std::string::npos) << outcome->error;
  }
  EXPECT_FALSE(server.NextMail(200ms));
}

TEST_F(MailClientTest, QuitGivesASendInFlightTimeToFinish) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  MailClient client;
  client.SendAsync(Account(server.port()), Message("sent while quitting\n"), "Request Email");
  // Shutdown returns how many mails it gave up. The 20 s are an upper bound, and the outcome is
  // traced by the time it returns.
  EXPECT_EQ(client.Shutdown(20s), 0);
  EXPECT_TRUE(log_.Contains(Channel::Trace, "mail sent \"Request Email\""));
  auto mail = server.NextMail();
  ASSERT_TRUE(mail);
  EXPECT_EQ((*mail)["text"], "sent while quitting\n");

  // After the quit nothing more is taken.
  std::optional<MailOutcome> late;
  // No Drain or Pump follows, so the handler has to run inside SendAsync itself once the client is
  // shut down.
  client.SendAsync(Account(server.port()), Message("too late\n"), "late", [&late](const MailOutcome& o) { late = o; });
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->sent);
}

TEST_F(MailClientTest, QuitAbandonsASendThatOutlastsTheGraceAndSaysSo) {
  SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  MailClient client;
  client.SendAsync(Account(silent.port()), Message("stuck\n"), "Request Email");
  client.SendAsync(Account(silent.port()), Message("queued behind\n"), "second");
  const auto begin = std::chrono::steady_clock::now();
  // Both mails count as abandoned: the one stuck in its transfer and the one waiting behind it.
  EXPECT_EQ(client.Shutdown(300ms), 2);
  // The transfer is aborted, not waited out to its own time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  EXPECT_TRUE(log_.Contains(Channel::Warning, "2 mails were not sent: the app quit before the mail server answered"));
  EXPECT_TRUE(log_.Contains(Channel::Trace, "mail failed \"Request Email\": abandoned at quit"));
  EXPECT_TRUE(log_.Contains(Channel::Trace, "mail failed \"second\": abandoned at quit"));
}

// A recording's quit: the outcomes that came during the quit's grace, or
// the abandoned sends, are recorded after it; a replay handed them ends its
// sends alike at its own quit, line for line.
TEST_F(MailClientTest, AReplaysQuitEndsItsSendsAsTheRecordedQuitDid) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  struct Case {
    const char* name;
    int port;
    std::chrono::milliseconds grace;
  } cases[] = {{"sent in the grace", server.port(), 20s}, {"abandoned", silent.port(), 300ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the channel's number before the text, so the same words on another channel count as a
    // difference.
    const auto lines = [](const engine::LogCapture& log) {
      std::vector<std::string> out;
      for (const auto& l : log.lines()) out.push_back(std::to_string(static_cast<int>(l.channel)) + " " + l.text);
      return out;
    };
    std::vector<MailOutcome> recorded;
    std::vector<std::string> then, now;
    int abandoned_then = 0;
    {
      engine::LogCapture log;
      // The recorder is static and holds a reference to recorded. It is set before the sends and
      // cleared before the replay, whose outcomes would otherwise be added to the list that is
      // being replayed.
      MailClient::SetOutcomeRecorder([&recorded](const MailOutcome& o) { recorded.push_back(o); });
      MailClient client;
      client.SendAsync(Account(c.port), Message("one\n"), "Request Email");
      client.SendAsync(Account(c.port), Message("two\n"), "second");
      abandoned_then = client.Shutdown(c.grace);
      MailClient::SetOutcomeRecorder({});
      then = lines(log);
    }
    ASSERT_EQ(recorded.size(), 2u);
    {
      engine::LogCapture log;
      MailClient client;
      // Chosen before the sends, so that they wait for outcomes handed to them. These are given in
      // recorded order and before Shutdown, which then has to return the recorded count.
      client.UseReplay();
      client.SendAsync(Account(c.port), Message("one\n"), "Request Email");
      client.SendAsync(Account(c.port), Message("two\n"), "second");
      for (const MailOutcome& o : recorded) client.ReplayAtShutdown(o);
      EXPECT_EQ(client.Shutdown(c.grace), abandoned_then);
      now = lines(log);
    }
    EXPECT_EQ(now, then);
  }
}

}  // namespace
