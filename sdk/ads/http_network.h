#pragma once
// The test network over HTTP: for each request the SDK asks the ad server
// for a decision,
//
//   GET {server}/ads/decision?kind=KIND&unit=UNIT&keywords=K1,K2
//
// answered with JSON, either a fill
//
//   {"fill": true, "creative": "/ads/creative/interstitial.png",
//    "click": "https://...", "headline": "...",
//    "reward": {"type": "unlock", "amount": 1}, "duration": 5}
//
// ("creative" an absolute http(s) address or a path on the server;
// "click", "headline", "reward" and "duration" optional), or no fill
//
//   {"fill": false, "reason": "No fill."}
//
// and then fetches and decodes the creative (PNG or JPEG). Every failure is
// a load error with a text: the server down or unreachable is a network
// error, an error status, a decision that cannot be read or a creative that
// cannot be fetched or decoded an internal error.
#include <cstddef>
#include <string>

#include "sdk/ads/ad_network.h"

namespace sdk::ads {

class HttpAdNetwork final : public AdNetwork {
public:
  // What a decision and a creative may weigh: an answer over its limit is
  // stopped as it arrives and fails the load.
  struct Limits {
    std::size_t decision_bytes = 64 * 1024;
    std::size_t creative_bytes = std::size_t{8} << 20;
  };
  // server: "http://127.0.0.1:8470", without a trailing slash.
  explicit HttpAdNetwork(std::string server);
  HttpAdNetwork(std::string server, Limits limits);
  const char* name() const override { return "http"; }
  void Request(AdKind kind, const std::string& unit, const AdRequest& request,
               std::function<void(AdResponse)> done) override;

  // The decision's text as an ad, or the reason it is none (no fill, or
  // what is wrong with it). The creative is not fetched here.
  struct Decision {
    std::optional<AdCreative> ad;
    std::string creative_url;
    std::optional<AdError> error;
  };
  static Decision ReadDecision(const std::string& server, const std::string& text);

private:
  std::string server_;
  Limits limits_;
};

}  // namespace sdk::ads
