#pragma once
// A count of the dispatches into code that may change what is drawn: a
// routine resumed, a lifecycle call (Start, Update, OnEnable ...), a UI
// event, a tween step, a layout pass that moved something, a completion or
// posted task delivered, an SDK callback, a change of the tree's shape or of
// an active or enabled flag, a window event. The widget model's drawn state
// is plain fields, written only from such dispatches, so a count that has
// not moved since a picture was listed means that picture still stands:
// the window host then skips listing it again, and the layout pass skips a
// frame whose inputs cannot have changed. Any dispatch counts, whether or
// not it wrote anything; an Update, a routine step or an SDK stand-in's
// callback that found nothing to do may say so (Component::ChangedNothing).
// Main thread only.
#include <cstdint>

namespace engine {

class Activity {
public:
  static void Note() { ++count_; }
  static std::uint64_t Count() { return count_; }

  // The Update, routine step or SDK callback in progress wrote nothing
  // (see Component::ChangedNothing); the world, the scheduler and the SDK
  // stand-ins' dispatcher ask with TakeQuiet after each.
  static void Quiet() { quiet_ = true; }
  static bool TakeQuiet() {
    const bool quiet = quiet_;
    quiet_ = false;
    return quiet;
  }

private:
  static inline std::uint64_t count_ = 0;
  static inline bool quiet_ = false;
};

}  // namespace engine
