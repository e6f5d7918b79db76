/*
 * Answers each ad request from a queue of scripted outcomes kept per kind of ad, or from the
 * configured fill setting when that queue is empty. The outcome is settled during Request; only
 * its delivery waits, through Dispatcher::After. Failures to open sit in a separate queue, so
 * scripting a show never uses up a scripted load.
 */
#include "sdk/ads/scripted_network.h"

#include "sdk/common/dispatcher.h"

namespace sdk::ads {

void ScriptedNetwork::Request(AdKind kind, const std::string& /*unit*/, const AdRequest& /*request*/,
                              std::function<void(AdResponse)> done) {
  AdResponse response;
  std::optional<AdError> scripted_error;
  bool scripted = false;
  // A queued nullopt means a scripted fill, so scripted_error alone can't tell it from an empty
  // queue; `scripted` keeps the two apart.
  if (auto it = loads_.find(kind); it != loads_.end() && !it->second.empty()) {
    scripted = true;
    scripted_error = std::move(it->second.front());
    it->second.pop_front();
  }
  // With config_.fill false and one nullopt queued, the first request fills and the second fails
  // with no_fill_error.
  const bool fill = scripted ? !scripted_error : config_.fill;
  if (fill) {
    AdCreative creative;  // no headline: the test ad says what it is
    if (kind == AdKind::Rewarded) creative.reward = config_.reward;
    response.ad = std::move(creative);
  } else {
    response.error = scripted_error ? *scripted_error : AdError{kErrorNoFill, config_.no_fill_error};
  }
  Dispatcher::After(config_.latency_seconds,
                    [done = std::move(done), response = std::move(response)]() mutable { done(std::move(response)); });
}

std::optional<AdError> ScriptedNetwork::TakeOpenFailure(AdKind kind) {
  auto it = open_failures_.find(kind);
  // A drained queue stays in the map, so finding the kind does not prove an entry is left.
  if (it == open_failures_.end() || it->second.empty()) return std::nullopt;
  AdError error = std::move(it->second.front());
  it->second.pop_front();
  return error;
}

void ScriptedNetwork::ScriptLoad(AdKind kind, std::optional<AdError> error) {
  loads_[kind].push_back(std::move(error));
}

void ScriptedNetwork::ScriptOpenFailure(AdKind kind, AdError error) {
  open_failures_[kind].push_back(std::move(error));
}

}  // namespace sdk::ads
