// Web requests against real servers on 127.0.0.1, driven by the frame loop
// on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/net/web_request.h"
#include "engine/net/web_transfers.h"
#include "engine/base/log.h"
#include "engine/platform/optional_libraries.h"
#include "engine/storage/test_files.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/test_ca.h"

namespace {

using engine::WebRequest;
using engine::WebResult;
using engine::WebTransfers;
using testing_support::HttpServer;

// The defaults are values a finished request does not leave: InProgress, code -1 and frame -1. A
// request that failed without an answer has code 0, so it can be told from a slot that was never
// filled.
struct Outcome {
  WebResult result = WebResult::InProgress;
  long code = -1;
  std::string error;
  std::string text;
  std::string bytes;
  std::int64_t resumed_frame = -1;
};

// Runs requests in routines as game code would, so they are resumed by the world's frames and end
// when the object is destroyed.
class Fetcher : public engine::Component {
public:
  CT_COMPONENT(Fetcher)
  std::vector<Outcome> outcomes;
  std::vector<std::unique_ptr<WebRequest>> held;
  // Read inside the routine, so a test has to change it before it calls Fetch.
  std::size_t max_bytes = WebRequest::kDefaultMaxBytes;

  // The parameters are taken by value because the routine outlives the call that made it;
  // references could dangle after the first wait. The request is a local of the routine, so
  // destroying a waiting routine also releases the request and cancels its transfer.
  engine::Routine Fetch(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::size_t slot) {
    auto www = WebRequest::Get(url);
    www->SetMaxBytes(max_bytes);
    for (auto& [k, v] : headers) www->SetRequestHeader(k, v);
    co_await www->Send();
    // Requests may finish in any order. If slot 3 comes first, the list grows to 4 and slots 0 to
    // 2 keep their defaults. The reference below is taken after the resize, which could move the
    // elements, and is not held across a wait.
    if (outcomes.size() <= slot) outcomes.resize(slot + 1);
    Outcome& o = outcomes[slot];
    o.result = www->result();
    o.code = www->responseCode();
    o.error = www->error();
    o.text = www->text();
    o.bytes = www->bytes();
    o.resumed_frame = world().frame();
  }
};

class WebRequestTest : public ::testing::Test {
protected:
  // The transfers are static state shared by the tests. Reset comes first because it goes back to
  // the real clock and would undo UseVirtualTime.
  void SetUp() override {
    WebTransfers::Reset();
    WebTransfers::UseVirtualTime(kLatencyNs);
    object_ = world_.CreateObject("fetcher");
    fetcher_ = object_->AddComponent<Fetcher>();
  }
  // Clearing the world first destroys the waiting routines and the requests they hold, before the
  // transfers are reset under them.
  void TearDown() override {
    world_.Clear();
    WebTransfers::Reset();
  }
  // The routine runs up to its wait within this call, so the request is already in flight on
  // return. Limits and rules meant for it must be set earlier.
  void Fetch(const std::string& url, std::vector<std::pair<std::string, std::string>> headers = {}, std::size_t slot = 0) {
    fetcher_->StartRoutine(fetcher_->Fetch(url, std::move(headers), slot));
  }
  // Frames until every request has completed and been seen (bounded).
  void RunUntilSettled() {
    // Runs at least two frames even with nothing in flight, and at most 2000, which is 20 s of
    // virtual time at 0.01 s a frame. The extra step afterwards is needed because a routine is
    // resumed one frame after its request is done.
    for (int i = 0; i < 2000 && (WebTransfers::InFlight() > 0 || i < 2); ++i) loop_.Step();
    loop_.Step();
  }
  // A slot that was never filled gives the default outcome, so a missing answer shows up as a
  // failed comparison and not as a read past the end.
  const Outcome& outcome(std::size_t slot = 0) {
    static const Outcome none;
    return slot < fetcher_->outcomes.size() ? fetcher_->outcomes[slot] : none;
  }

  // Five frames of 0.01 s: a request sent in frame 0 is due in frame 5 and its routine goes on in
  // frame 6.
  static constexpr std::int64_t kLatencyNs = 50'000'000;  // 0.05 s
  engine::World world_;
  // A hundredth of a second per frame, so frame n is at n times 10 ms. The frame numbers the tests
  // expect depend on it. The loop takes the world and the clock and so is declared after both.
  engine::VirtualClock clock_{1, 100};
  engine::FrameLoop loop_{world_, clock_};
  engine::SceneObject* object_ = nullptr;
  Fetcher* fetcher_ = nullptr;
  engine::LogCapture log_;
};

TEST_F(WebRequestTest, OutcomesOfAnswersAndFailures) {
  HttpServer server;
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("<html>not here</html>", "text/html");
  });
  server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
  // Promises 1000 bytes, sends 10 and hangs up.
  server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // The second call comes at offset 10 and returns false, which makes
                               // httplib drop the connection. The status line has arrived by then,
                               // so the case expects code 200 together with a connection error.
                               if (offset > 0) return false;
                               sink.write("0123456789", 10);
                               return true;
                             });
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  const testing_support::ReservedPort closed;  // bound, never listening: refused
  ASSERT_TRUE(closed.ok());
  const std::string dead = closed.Url("/gone");

  // A code of 0 means that no status line was received. A protocol error is a complete answer with
  // a bad status, so its code and body are kept, while a redirect reports the page it led to.
  struct Case {
    std::string url;
    WebResult result;
    long code;
    std::string error_part;
    std::string body;
  };
  const std::vector<Case> cases = {
      {server.Url("/ok"), WebResult::Success, 200, "", "hello"},
      {server.Url("/redirect"), WebResult::Success, 200, "", "hello"},
      {server.Url("/missing"), WebResult::ProtocolError, 404, "HTTP/1.1 404 Not Found", "<html>not here</html>"},
      {server.Url("/broken"), WebResult::ProtocolError, 500, "500", "oops"},
      {server.Url("/cut"), WebResult::ConnectionError, 200, "", ""},
      {dead, WebResult::ConnectionError, 0, "Couldn't connect", ""},
      {"file:///etc/passwd", WebResult::ConnectionError, 0, "", ""},
      {"not an address", WebResult::ConnectionError, 0, "", ""},
  };
  // All requests are in flight together, and the slot ties each outcome to its case whatever the
  // order of the answers.
  for (std::size_t i = 0; i < cases.size(); ++i) Fetch(cases[i].url, {}, i);
  RunUntilSettled();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].url);
    const Outcome& o = outcome(i);
    EXPECT_EQ(o.result, cases[i].result);
    EXPECT_EQ(o.code, cases[i].code);
    if (cases[i].result == WebResult::Success) {
      EXPECT_EQ(o.error, "");
    } else {
      EXPECT_NE(o.error, "");
    }
    EXPECT_NE(o.error.find(cases[i].error_part), std::string::npos) << o.error;
    // Bodies are compared only where a whole answer arrived; nothing is asked of the bytes that
    // came before a connection broke.
    if (cases[i].result != WebResult::ConnectionError) {
      EXPECT_EQ(o.bytes, cases[i].body);
    }
    EXPECT_EQ(o.error.find(" ms"), std::string::npos) << "measured times would make traces differ: " << o.error;
  }
  // The byte counts are those of the bodies: 5 for "hello", and 21 for the 404 page, made up of 6,
  // 8 and 7 characters.
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "web done " + server.Url("/ok") + " 200 (5 bytes)"));
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "web failed " + server.Url("/missing") +
                                                        ": protocol error: HTTP/1.1 404 Not Found (21 bytes)"));
  // Exactly one failure line, so a refused connection is reported once. Its wording after the
  // prefix is left open.
  EXPECT_EQ(log_.Count(engine::Channel::Trace, "web failed " + dead + ": connection error: "), 1);
}

// Set when a test ends, so that the server's stalling handlers return.
class Release {
public:
  ~Release() { Now(); }
  void Now() {
    // The flag changes under the lock, so a handler that has just tested it and is about to sleep
    // cannot miss the wake-up. It is never cleared again, so later waits return at once.
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  // Waits until released (at most 20 s); false once released.
  bool Wait(std::chrono::milliseconds step) {
    // Waits for at most the given step. True means the step ran out without a release, so a
    // handler can use the call both as its pace and as the test for going on.
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, step, [&] { return released_; });
    return !released_;
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

// A server that never stops sending, or announces more than the caller
// takes: stopped at the caller's limit, a protocol error, no body kept.
TEST_F(WebRequestTest, AnAnswerOverItsLimitIsStoppedAndKeepsNothing) {
  HttpServer server;
  server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
      // A single chunk of 65536 bytes is already far over the 1000 the request allows. Once the
      // client has hung up, the write returns false and ends the provider.
      static const std::string chunk(65536, 'x');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.Get("/announced", [](const httplib::Request&, httplib::Response& res) {
    // Ten times 2^30 bytes, which would overflow an int, hence the size_t. The client has to give
    // up early, as the body comes in pieces of 10 bytes.
    res.set_content_provider(std::size_t{10} << 30, "application/octet-stream",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) { return sink.write("0123456789", 10); });
  });
  server.Get("/within", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1000, 'y'), "application/octet-stream");
  });
  server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/within"); });
  ASSERT_TRUE(server.Start()) << server.why_not();
  // The body of /within has exactly 1000 bytes, so the limit itself is still allowed and only a
  // larger answer is stopped.
  fetcher_->max_bytes = 1000;
  // The flag tells whether the answer fits. The redirect checks that the limit also works for an
  // answer reached through another address.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/endless", false}, {"/announced", false}, {"/within", true}, {"/redirect", true}};
  for (std::size_t i = 0; i < cases.size(); ++i) Fetch(server.Url(cases[i].first), {}, i);
  RunUntilSettled();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    const Outcome& o = outcome(i);
    if (cases[i].second) {
      EXPECT_EQ(o.result, WebResult::Success);
      EXPECT_EQ(o.bytes.size(), 1000u);
    } else {
      EXPECT_EQ(o.result, WebResult::ProtocolError);
      EXPECT_EQ(o.error, "the answer is larger than 1000 bytes");
      EXPECT_EQ(o.bytes, "") << "nothing partial is kept";
      // The trace reports 0 bytes because the part already received is dropped before the line is
      // written.
      EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "web failed " + server.Url(cases[i].first) +
                                                            ": protocol error: the answer is larger than 1000 bytes "
                                                            "(0 bytes)"));
    }
  }
}

// A server that accepts and then sends nothing, or a byte now and then:
// connection errors at the idle and the total limit, charged on the virtual
// clock at exactly those limits.
TEST_F(WebRequestTest, StalledAnswersTimeOutAndAreChargedTheirLimit) {
  // Declared before the server and so destroyed after it, because the handlers hold a reference to
  // it.
  Release release;
  HttpServer server;
  server.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
    // Comes back every 20 s for as long as the test has not released it, so the client's idle
    // limit is what ends this request.
    while (release.Wait(std::chrono::milliseconds(20000))) {
    }
    res.set_content("late", "text/plain");
  });
  server.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
      // Sends one byte each 0.3 s. Several arrive within any one second, yet the answer never
      // completes, so only the total limit can end it.
      if (!release.Wait(std::chrono::milliseconds(300))) return false;
      return sink.write("x", 1);
    });
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  // Each request takes the limits in force when it is sent: the silent one
  // runs into the idle limit, the trickling one (a byte every 0.3 s, never
  // idle for 10 s) into the total.
  loop_.Step();  // frame 0 at 0 s
  // The second argument is the idle limit in seconds and the third the total in nanoseconds, as
  // the errors below show: 1 gives "no data for 1 s" and 1'500'000'000 gives "not complete within
  // 1.5 s". The other limit of each pair is set too high to be reached first.
  WebTransfers::SetTimeouts(5'000'000'000, 1, 100'000'000'000);
  Fetch(server.Url("/silent"), {}, 0);
  WebTransfers::SetTimeouts(5'000'000'000, 10, 1'500'000'000);
  Fetch(server.Url("/trickle"), {}, 1);
  RunUntilSettled();
  // The server is destroyed before release is, so the handlers have to be let go here and not by
  // the destructor.
  release.Now();
  EXPECT_EQ(outcome(0).result, WebResult::ConnectionError);
  EXPECT_EQ(outcome(0).error, "no data for 1 s");
  EXPECT_EQ(outcome(1).result, WebResult::ConnectionError);
  EXPECT_EQ(outcome(1).error, "not complete within 1.5 s");
  // Sent at 0 s, due at 1 s (frame 100) and 1.5 s (frame 150); resumed one frame later.
  EXPECT_EQ(outcome(0).resumed_frame, 101);
  EXPECT_EQ(outcome(1).resumed_frame, 151);
  const auto failed = log_.Find(engine::Channel::Trace, "web failed");
  ASSERT_EQ(failed.size(), 2u);
  // Charged from the send at 0 s: the idle limit of 1 s puts this line at 1 s, whatever real time
  // the stall took.
  EXPECT_EQ(failed[0].time_ns, 1'000'000'000);
  EXPECT_EQ(failed[0].text, "web failed " + server.Url("/silent") + ": connection error: no data for 1 s");
  EXPECT_EQ(failed[1].time_ns, 1'500'000'000);
}

TEST_F(WebRequestTest, WithTheNetworkDownNothingIsSent) {
  HttpServer server;
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  ASSERT_TRUE(server.Start()) << server.why_not();
  WebTransfers::SetNetworkDown(true);
  // Runs frame 0, so the request below is sent at 0 s, is due in frame 5 and resumes in frame 6,
  // just like one that was answered.
  loop_.Step();
  Fetch(server.Url("/ok"));
  RunUntilSettled();
  EXPECT_EQ(outcome().result, WebResult::ConnectionError);
  EXPECT_EQ(outcome().error, "Network is unreachable");
  EXPECT_EQ(outcome().resumed_frame, 6) << "at its usual time";
  // The server counts what reaches it, so this shows that the error was not merely put over a real
  // answer.
  EXPECT_EQ(server.requests(), 0);
  // The same slot is used again, so the error has to be replaced by the new result once the
  // network is back.
  WebTransfers::SetNetworkDown(false);
  Fetch(server.Url("/ok"));
  RunUntilSettled();
  EXPECT_EQ(outcome().result, WebResult::Success);
}

TEST_F(WebRequestTest, SendsItsHeadersAndTracesThem) {
  HttpServer server;
  std::mutex mutex;
  std::string agent, referer;
  // The handler runs on a thread of the server, so the strings are written and read under the
  // mutex.
  server.Get("/count", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    agent = req.get_header_value("User-Agent");
    referer = req.get_header_value("referer");
    res.set_content("ok", "text/plain");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  Fetch(server.Url("/count"), {{"referer", "https://x.example/ Android"}, {"User-Agent", "Cat/1.0"}});
  RunUntilSettled();
  EXPECT_EQ(outcome().result, WebResult::Success);
  std::lock_guard lock(mutex);
  EXPECT_EQ(agent, "Cat/1.0");
  EXPECT_EQ(referer, "https://x.example/ Android");
  // The trace lists the headers in the order they were set and with their names as given, joined
  // by semicolons.
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "web GET " + server.Url("/count") +
                                                        " (referer: https://x.example/ Android; User-Agent: Cat/1.0)"));
}

TEST_F(WebRequestTest, TextFollowsTheNamedCharacterSet) {
  HttpServer server;
  server.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
    // The single byte e9 is an accented e in ISO-8859-1 and has to come out of text() as the two
    // UTF-8 bytes c3 a9.
    res.set_content("caf\xe9", "text/plain; charset=ISO-8859-1");
  });
  server.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xc3\xa9", "application/json");
  });
  server.Get("/unknown", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xc3\xa9", "text/plain; charset=x-no-such-set");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  Fetch(server.Url("/latin1"), {}, 0);
  Fetch(server.Url("/plain"), {}, 1);
  Fetch(server.Url("/unknown"), {}, 2);
  RunUntilSettled();
  EXPECT_EQ(outcome(0).text, "caf\xc3\xa9");
  EXPECT_EQ(outcome(0).bytes, "caf\xe9");  // raw bytes untouched
  // Without a charset, and with one that is not known, the bytes are passed on as the UTF-8 they
  // already are.
  EXPECT_EQ(outcome(1).text, "caf\xc3\xa9");
  EXPECT_EQ(outcome(2).text, "caf\xc3\xa9");
  // The parameter's name is matched in any case, the quotes are dropped and the value ends before
  // the next semicolon.
  EXPECT_EQ(engine::CharsetOf("text/html; Charset=\"utf-16\"; q=1"), "utf-16");
  EXPECT_EQ(engine::CharsetOf("text/html"), "");
}

// Virtual time: a request costs its charged latency however slow the server
// really is, so the frames are the same on every run.
TEST_F(WebRequestTest, VirtualTimeChargesLatencyNotRealSlowness) {
  HttpServer server;
  server.Get("/fast", [](const httplib::Request&, httplib::Response& res) { res.set_content("f", "text/plain"); });
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server's own pace, not the test's
    res.set_content("s", "text/plain");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  WebTransfers::SetLatencyFor(server.Url("/fast/"), 4'000'000'000);  // a longer prefix than the address: no match
  WebTransfers::SetLatencyFor(server.Url("/slow"), 0);
  WebTransfers::SetLatencyFor(server.Url("/slow"), 4'000'000'000);  // replaces the rule
  loop_.Step();                                                     // frame 0 at 0 s
  // /fast gets the fixture's 0.05 s because the rule for "/fast/" does not fit it. /slow is
  // charged 4 s, although it really takes about 0.3 s.
  Fetch(server.Url("/fast"), {}, 0);
  Fetch(server.Url("/slow"), {}, 1);
  RunUntilSettled();
  // Sent at 0 s; due at 0.05 s (frame 5) and 4 s (frame 400); resumed one frame later.
  EXPECT_EQ(outcome(0).resumed_frame, 6);
  EXPECT_EQ(outcome(1).resumed_frame, 401);
  EXPECT_EQ(outcome(1).text, "s");
  const auto done = log_.Find(engine::Channel::Trace, "web done");
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].time_ns, 50'000'000);
  EXPECT_EQ(done[1].time_ns, 4'000'000'000);
}

TEST_F(WebRequestTest, ManyInFlightShareReusedConnections) {
  HttpServer server;
  std::mutex mutex;
  std::vector<int> ports;
  server.Get(R"(/item/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      // The client's port stands for its connection: requests that show the same port came over
      // the same one.
      ports.push_back(req.remote_port);
    }
    // Keeps the requests overlapping, so that the client has a reason to open several connections
    // at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content("item " + req.matches[1].str(), "text/plain");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  constexpr int kCount = 80;
  for (int i = 0; i < kCount; ++i) Fetch(server.Url("/item/" + std::to_string(i)), {}, static_cast<std::size_t>(i));
  // Counts the requests that wait for a connection too, and does so before any frame has run.
  EXPECT_EQ(WebTransfers::InFlight(), static_cast<std::size_t>(kCount));
  RunUntilSettled();
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(outcome(static_cast<std::size_t>(i)).text, "item " + std::to_string(i));
  // Read without the lock: each handler stores its port before it answers, and by now all 80
  // answers have arrived.
  std::set<int> first(ports.begin(), ports.end());
  EXPECT_LE(first.size(), static_cast<std::size_t>(WebTransfers::kMaxConnections));
  EXPECT_LT(first.size(), static_cast<std::size_t>(kCount)) << "connections are reused within a batch";
  // A second round goes over the connections the first one left open.
  ports.clear();
  for (int i = 0; i < 10; ++i) Fetch(server.Url("/item/" + std::to_string(i)), {}, static_cast<std::size_t>(i));
  RunUntilSettled();
  // A port that is not in the first round's set would mean that a new connection was opened
  // although idle ones were left.
  for (int port : ports) EXPECT_TRUE(first.count(port)) << "new connection from port " << port;
}

TEST_F(WebRequestTest, BeyondTheRunningLimitRequestsQueueAndReleaseFromEitherPlace) {
  HttpServer server;
  std::mutex mutex;
  std::condition_variable cv;
  bool let_go = false;
  std::vector<int> reached;
  server.Get(R"(/held/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex);
    reached.push_back(std::stoi(req.matches[1].str()));
    cv.notify_all();
    // Holds the request until the test lets go, so no running one finishes and frees a place. The
    // 10 s keep a failing test from hanging.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return let_go; });
    res.set_content("held " + req.matches[1].str(), "text/plain");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  // Sent at 0 s, all of these are due at 3 s, which is frame 300.
  WebTransfers::SetLatencyFor(server.Url("/held/"), 3'000'000'000);
  constexpr int kRunning = static_cast<int>(WebTransfers::kMaxTransfers);
  // Ten more than may run at once, so ten have to queue.
  constexpr int kCount = kRunning + 10;
  std::vector<std::unique_ptr<WebRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    requests.push_back(WebRequest::Get(server.Url("/held/" + std::to_string(i))));
    requests.back()->Send();
  }
  // Frames until the running ones have reached the server (a generous deadline).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    loop_.Step();
    // Taken after the step and dropped at the end of each round, because the handlers need the
    // same mutex to report that they were reached.
    std::unique_lock lock(mutex);
    if (static_cast<int>(reached.size()) >= kRunning || std::chrono::steady_clock::now() > deadline) break;
    cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return static_cast<int>(reached.size()) >= kRunning; });
  }
  ASSERT_EQ(WebTransfers::InFlight(), static_cast<std::size_t>(kCount));
  // One running and one queued request go away.
  const int running_one = 3, queued_one = kCount - 1;
  requests[running_one].reset();
  requests[queued_one].reset();
  // Both places give up their request at once, without a frame in between, and each cancellation
  // is traced.
  EXPECT_EQ(WebTransfers::InFlight(), static_cast<std::size_t>(kCount - 2));
  EXPECT_EQ(log_.Count(engine::Channel::Trace, "web cancelled"), 2);
  {
    std::lock_guard lock(mutex);
    // No frame has run since the two were released, so the freed place has not yet gone to a
    // queued request.
    EXPECT_EQ(static_cast<int>(reached.size()), kRunning) << "only the running ones reach the server";
    let_go = true;
  }
  cv.notify_all();
  RunUntilSettled();
  EXPECT_EQ(WebTransfers::InFlight(), 0u);
  // Every other request completes, all in their due frame and in send order.
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i)
    if (i != running_one && i != queued_one) {
      EXPECT_TRUE(requests[i]->isDone()) << i;
      EXPECT_EQ(requests[i]->text(), "held " + std::to_string(i));
      expected.push_back("web done " + server.Url("/held/" + std::to_string(i)) + " 200 (" +
                         std::to_string(requests[i]->text().size()) + " bytes)");
    }
  std::vector<std::string> done;
  for (const auto& line : log_.Find(engine::Channel::Trace, "web done")) {
    // The latency counts from the send and not from the moment a place came free, so the queued
    // requests are due in the same frame as the others.
    EXPECT_EQ(line.time_ns, 3'000'000'000);
    done.push_back(line.text);
  }
  // The server may answer in any order, but the lines must come in the order of sending.
  EXPECT_EQ(done, expected);
  std::lock_guard lock(mutex);
  EXPECT_EQ(std::count(reached.begin(), reached.end(), queued_one), 0);
}

TEST_F(WebRequestTest, ReleasingOrStoppingAbortsTheTransfer) {
  HttpServer server;
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  int entered = 0;
  server.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    ++entered;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
    res.set_content("late", "text/plain");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  // A thousand seconds is frame 100000, far beyond the frames run here. Without this rule the
  // requests would be due after five frames, and that frame would wait for the held answers.
  WebTransfers::SetLatencyFor(server.Url("/hold"), 1'000'000'000'000);  // never due within the test

  // Released by its holder.
  auto www = WebRequest::Get(server.Url("/hold"));
  www->Send();
  // And a routine whose owner goes away mid-wait.
  Fetch(server.Url("/hold"));
  // Until the server holds both (frames drive the transfers), bounded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    loop_.Step();
    std::unique_lock lock(mutex);
    // Both handlers have to be entered before anything is released; otherwise the test could
    // cancel a request that had not reached the server.
    if (cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return entered == 2; }) ||
        std::chrono::steady_clock::now() > deadline)
      break;
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(entered, 2);
  }
  EXPECT_EQ(WebTransfers::InFlight(), 2u);
  www.reset();
  world_.Destroy(object_);
  loop_.Step();
  // The component went away with its object, so the pointer would dangle.
  fetcher_ = nullptr;
  EXPECT_EQ(WebTransfers::InFlight(), 0u);
  EXPECT_EQ(log_.Count(engine::Channel::Trace, "web cancelled " + server.Url("/hold")), 2);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  // The server may answer now, and five more frames show that a late answer to a cancelled request
  // is not reported as done.
  loop_.RunFrames(5);
  EXPECT_EQ(log_.Count(engine::Channel::Trace, "web done"), 0);
}

TEST_F(WebRequestTest, HttpsIsVerified) {
  ct_test::ScratchDir dir;
  testing_support::TestCa ca(dir.path());
  ASSERT_TRUE(ca.ok()) << ca.why_not();
  HttpServer good(ca.cert_file(), ca.key_file());
  HttpServer rogue(ca.rogue_cert_file(), ca.rogue_key_file());
  for (HttpServer* s : {&good, &rogue}) {
    s->Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    ASSERT_TRUE(s->Start()) << s->why_not();
  }
  std::string localhost = good.Url("/x");
  localhost.replace(localhost.find("127.0.0.1"), 9, "localhost");

  struct Case {
    std::string ca_file;
    std::string url;
    WebResult result;
  };
  // The third case asks the same address as the first with a different store, so it also fails if
  // a connection verified under the earlier CA file is used again.
  const std::vector<Case> cases = {
      {ca.ca_file(), good.Url("/x"), WebResult::Success},
      {ca.ca_file(), localhost, WebResult::Success},
      {"", good.Url("/x"), WebResult::ConnectionError},       // the system's store does not know the test CA
      {ca.ca_file(), rogue.Url("/x"), WebResult::ConnectionError},  // self-signed, vouched for by nobody
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " CA " + c.ca_file);
    // Every case uses slot 0, so an old result must not be left there to pass for a new one.
    fetcher_->outcomes.clear();
    WebTransfers::SetCaFile(c.ca_file);
    Fetch(c.url);
    RunUntilSettled();
    EXPECT_EQ(outcome().result, c.result) << outcome().error;
    if (c.result == WebResult::Success) {
      EXPECT_EQ(outcome().text, "secure");
    } else {
      // The reason has to be the certificate, so that a refused or broken connection does not
      // count as a verification that worked.
      EXPECT_NE(outcome().error.find("SSL certificate problem"), std::string::npos) << outcome().error;
    }
  }
}

}  // namespace

namespace {

// The window's first frame does not wait for libcurl: a request sent before
// it waits, queued, without opening the library, and goes out once the
// libraries are opened after that frame. (Each test case runs in a process
// of its own; run together with others, libcurl may be open already.)
TEST_F(WebRequestTest, ARequestHeldForTheFirstFrameWaitsThenGoesOutOnceTheLibraryIsOpen) {
  if (engine::IsLibraryLoaded(engine::OptionalLibrary::Curl)) GTEST_SKIP() << "libcurl was opened by an earlier test";
  HttpServer server;
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  ASSERT_TRUE(server.Start()) << server.why_not();
  WebTransfers::Reset();  // the real clock, as in the window
  // Set before the request is sent. Five frames then pass in which the library stays closed, the
  // server sees nothing and the request is still in progress.
  engine::HoldUntilFirstFrame();
  Fetch(server.Url("/ok"));
  for (int i = 0; i < 5; ++i) loop_.Step();
  EXPECT_FALSE(engine::IsLibraryLoaded(engine::OptionalLibrary::Curl));
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(outcome().result, WebResult::InProgress);

  // Only starts the loading, so the loop below keeps stepping until the queued request has gone
  // out and come back. Its bound is a real deadline, since the frames no longer follow the virtual
  // clock.
  engine::LoadInBackground();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (outcome().result == WebResult::InProgress && std::chrono::steady_clock::now() < deadline) loop_.Step();
  engine::FinishBackgroundLoad();
  EXPECT_EQ(outcome().result, WebResult::Success) << outcome().error;
  EXPECT_EQ(outcome().text, "hello");
  EXPECT_FALSE(engine::IsHeldUntilFirstFrame());
}

}  // namespace
