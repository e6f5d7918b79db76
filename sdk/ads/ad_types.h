#pragma once
// Values of the ads SDK: requests, sizes, errors, revenue, rewards, the app
// state, and the events that ads raise.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sdk::ads {

enum class AdKind { Banner, Interstitial, Rewarded, AppOpen };
// "banner", "interstitial", "rewarded", "app-open": the trace's and the
// scripts' spelling.
const char* KindName(AdKind kind);
bool ParseKind(std::string_view text, AdKind* kind);

struct AdRequest {
  std::set<std::string> Keywords;
};
// The request's keywords joined with commas ("" for none).
std::string JoinKeywords(const AdRequest& request);

struct AdSize {
  int width = 320;   // density-independent pixels
  int height = 50;
  // The anchored adaptive banner size for portrait orientation at `width`:
  // the SDK picks the height (about a sixth of the width, 50 to 90).
  static AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width);
  static constexpr int FullWidth = -1;  // the screen's full width
};

enum class AdPosition { Top, Bottom };

// Error codes of the stand-in's load errors.
inline constexpr int kErrorInternal = 0;
inline constexpr int kErrorInvalidRequest = 1;
inline constexpr int kErrorNetwork = 2;
inline constexpr int kErrorNoFill = 3;

// A load failure or a failure to show, with the network's text.
struct AdError {
  int code = 0;
  std::string message;
  std::string GetMessage() const { return message; }
  std::string ToString() const { return message; }
};
using LoadAdError = AdError;

// Revenue of one impression.
struct AdValue {
  std::int64_t Value = 0;  // micros of CurrencyCode
  std::string CurrencyCode = "USD";
  int Precision = 0;
};

struct Reward {
  std::string Type;
  double Amount = 0;
};

enum class AppState { Foreground, Background };

struct InitializationStatus {
  // Adapter name to its state text.
  std::vector<std::pair<std::string, std::string>> adapters;
};

// A multicast event: handlers run in the order they were added.
template <typename... Args>
class Event {
public:
  using Handler = std::function<void(Args...)>;
  void operator+=(Handler handler) { handlers_.push_back(std::move(handler)); }
  void Clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }
  void Invoke(Args... args) const {
    // A handler may add handlers or destroy the ad: run over a copy.
    const std::vector<Handler> copy = handlers_;
    for (const Handler& h : copy) h(args...);
  }

private:
  std::vector<Handler> handlers_;
};

}  // namespace sdk::ads
