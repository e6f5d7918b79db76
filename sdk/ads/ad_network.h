#pragma once
// The test ad network behind the ads SDK: it answers one ad request with an
// ad (a creative, a click-through address, for rewarded ads the reward) or
// a load error. Two backends: a scripted one in process, and one that asks
// an HTTP ad server.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/sprite.h"
#include "sdk/ads/ad_types.h"

namespace sdk::ads {

struct AdCreative {
  engine::Sprite image;     // empty: the stand-in draws a plain test ad
  std::string click_url;    // empty: a click opens nothing
  std::string headline;     // shown on the test ad
  Reward reward;            // rewarded ads
  int duration_seconds = 0; // rewarded ads: the countdown; 0: the SDK's default
};

struct AdResponse {
  std::optional<AdCreative> ad;    // set: filled
  std::optional<AdError> error;    // set: not filled
};

class AdNetwork {
public:
  virtual ~AdNetwork() = default;
  virtual const char* name() const = 0;
  // Answers exactly once, on the main thread, never during the call.
  virtual void Request(AdKind kind, const std::string& unit, const AdRequest& request,
                       std::function<void(AdResponse)> done) = 0;
  // An ad of this network failed to show when scripted so (the stand-in asks
  // before each show). nullopt: it shows.
  virtual std::optional<AdError> TakeOpenFailure(AdKind /*kind*/) { return std::nullopt; }
};

}  // namespace sdk::ads
