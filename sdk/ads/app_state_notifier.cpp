/*
 * Holds the app-state handlers in one process-wide map and calls them from work that Notify posts,
 * not from Notify itself. They run in token order, which is the order of subscription.
 */
#include "sdk/ads/app_state_notifier.h"

#include <map>

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "sdk/common/dispatcher.h"

namespace sdk::ads {
namespace {

struct State {
  std::map<int, AppStateEventNotifier::Handler> handlers;
  int next = 1;
};

State& S() {
  static State state;
  return state;
}

const engine::ProcessState kAppStateState{"app-state handlers", [] { AppStateEventNotifier::Reset(); }};

}  // namespace

int AppStateEventNotifier::Subscribe(Handler handler) {
  State& s = S();
  const int token = s.next++;
  s.handlers.emplace(token, std::move(handler));
  return token;
}

void AppStateEventNotifier::Unsubscribe(int token) { S().handlers.erase(token); }

void AppStateEventNotifier::Notify(AppState state) {
  Dispatcher::Post([state] {
    engine::Log::Trace(std::string("ads app-state ") + (state == AppState::Foreground ? "foreground" : "background"));
    // A handler may unsubscribe: run over a copy.
    const auto handlers = S().handlers;
    // Asking the live map again skips a handler that an earlier one in this round has
    // unsubscribed.
    for (const auto& [token, handler] : handlers)
      if (S().handlers.contains(token)) handler(state);
  });
}

// next is left alone, so an old token cannot remove a handler subscribed after the reset.
void AppStateEventNotifier::Reset() { S().handlers.clear(); }

}  // namespace sdk::ads
