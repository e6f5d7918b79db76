#pragma once
// The app-state notification: each change of the app between foreground
// and background, raised on the main thread in the frame after the host
// reports it.
#include <functional>

#include "sdk/ads/ad_types.h"

namespace sdk::ads {

class AppStateEventNotifier {
public:
  using Handler = std::function<void(AppState)>;
  // Returns a token for Unsubscribe.
  static int Subscribe(Handler handler);
  static void Unsubscribe(int token);
  // The host: the app went to the background or came back.
  static void Notify(AppState state);
  static void Reset();
};

}  // namespace sdk::ads
