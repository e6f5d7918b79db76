#pragma once
// The in-process test network: every request fills after a latency in
// frame time, or fails with the no-fill text; scripts queue the outcome of
// the next load or show of one kind of ad, so every timeline can be tested
// to the frame.
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "sdk/ads/ad_network.h"

namespace sdk::ads {

struct ScriptedNetworkConfig {
  double latency_seconds = 0.5;
  bool fill = true;
  std::string no_fill_error = "No fill.";
  Reward reward{"unlock", 1};
};

class ScriptedNetwork final : public AdNetwork {
public:
  explicit ScriptedNetwork(ScriptedNetworkConfig config) : config_(std::move(config)) {}
  const char* name() const override { return "scripted"; }
  void Request(AdKind kind, const std::string& unit, const AdRequest& request,
               std::function<void(AdResponse)> done) override;
  std::optional<AdError> TakeOpenFailure(AdKind kind) override;

  // The next load of `kind` fills (no error) or fails with `error`.
  void ScriptLoad(AdKind kind, std::optional<AdError> error);
  // The next show of `kind` fails to open with `error`.
  void ScriptOpenFailure(AdKind kind, AdError error);

private:
  ScriptedNetworkConfig config_;
  std::map<AdKind, std::deque<std::optional<AdError>>> loads_;
  std::map<AdKind, std::deque<AdError>> open_failures_;
};

}  // namespace sdk::ads
