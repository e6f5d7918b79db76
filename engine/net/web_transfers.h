#pragma once
// The transfer machinery behind WebRequest: one set of transfers for the
// process, advanced without blocking from the frame loop's input step.
// Connections are kept and reused between requests, several requests to one
// HTTP/2 server share one connection, and at most kMaxConnections are open.
// At most kMaxTransfers run at once; the others wait in a queue, the first
// due first, and start as running ones end. The cost of a frame, a send or
// a release does not grow with the number of requests waiting.
//
// Time: on the real clock (the window host) a request completes in the
// first frame after its answer arrived. On the virtual clock (headless runs
// and tests) every request is charged a latency instead of its real one: it
// completes in the first frame at or after its send time plus that latency,
// and when that frame comes before the answer, the frame waits for it. The
// same scenario therefore gives the same frames with a fast or a slow
// server, and a server's real slowness never shows in virtual time.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class WebTransfers {
public:
  static constexpr long kMaxConnections = 50;
  static constexpr long kMaxTransfers = 50;

  // Advances every transfer and completes the requests due at now_ns (the
  // frame's time). The frame loop calls it once per frame.
  static void Pump(std::int64_t now_ns);

  // The virtual clock: each request costs latency_ns of virtual time.
  // The real clock is the default (and what Reset gives back).
  static void UseVirtualTime(std::int64_t latency_ns);
  // On the virtual clock a frame waits (in real time) for the requests due
  // in it, so that a headless run's timeline does not depend on a server's
  // speed. A scenario played in the window turns that off: its frames go on
  // whatever a server does (one that trickles its answer a byte a second
  // froze the window until the request's time limit), and a request due
  // before its answer came completes in the first frame after it arrived,
  // never before its charge. Reset turns the waits back on.
  static void SetFramesWait(bool wait);
  // On the virtual clock, requests whose address starts with prefix cost
  // latency_ns instead (the longest matching prefix wins; a negative
  // latency removes the rule). Requests already sent keep their charge.
  static void SetLatencyFor(std::string prefix, std::int64_t latency_ns);

  // While the network is down (a scenario's or a setting's "network none"),
  // requests send nothing and fail as connection errors with the text
  // "Network is unreachable", at their usual time. Mail sends follow the
  // same switch (MailClient).
  static void SetNetworkDown(bool down);
  static bool NetworkDown();

  // Time limits of every request sent from now on (each keeps those it was
  // sent with): connect_ns to connect
  // (TLS included), idle_s whole seconds without a byte, total_ns for the
  // whole answer. A request over one fails as a connection error ("no
  // connection within 15 s", "no data for 30 s", "not complete within
  // 300 s"), which callers retry as they retry a refused connection. On the
  // virtual clock such a request is charged the limit it ran into instead
  // of its latency, so a scenario comes out the same however the server
  // stalls. Defaults: 15 s, 30 s, 300 s (and what Reset gives back).
  static void SetTimeouts(std::int64_t connect_ns, long idle_s, std::int64_t total_ns);
  // HTTPS servers are verified against this PEM file of CA certificates
  // instead of the system's store; empty: the system's store.
  static void SetCaFile(std::string path);

  // Requests sent and not yet completed or released (queued ones too).
  static std::size_t InFlight();

  // Closes the connections kept for reuse; requests in flight keep theirs.
  static void CloseIdleConnections();

  // Back to the defaults (real time, system store, no latency rules, the
  // network up, frames that wait).
  // Requests in flight keep running.
  static void Reset();
};

}  // namespace engine
