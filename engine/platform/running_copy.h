#pragma once
// One window app per data folder. The copy that holds the folder listens on
// a socket in the user's runtime folder; a second copy started on the same
// folder asks it, through that socket, to bring its window to the front,
// and ends without opening another.
//
// The exchange is one line each way: the second copy writes "show\n", the
// first answers "shown\n" once it has passed the request on.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// $XDG_RUNTIME_DIR/cattranslator/<hash of data_dir>.sock; empty when there
// is no runtime folder or the path would not fit a socket's address.
std::string RunningCopySocketPath(const std::string& data_dir);

class RunningCopyListener {
public:
  // Listens at `path`, making its folder (private to the user) when needed;
  // a socket file left there by a copy that ended is replaced (the caller
  // holds the data folder, so no live copy listens there). `asked` runs on
  // the listener's own thread for each copy that asks. Null, with *error,
  // when it cannot listen.
  static std::unique_ptr<RunningCopyListener> Listen(const std::string& path, std::function<void()> asked,
                                                     std::string* error);
  // Stops listening and removes the socket file.
  ~RunningCopyListener();
  RunningCopyListener(const RunningCopyListener&) = delete;
  RunningCopyListener& operator=(const RunningCopyListener&) = delete;

private:
  struct State;
  explicit RunningCopyListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Asks the copy listening at `path` to bring its window to the front: true
// when it answered within `limit` that it did.
bool AskRunningCopyToShow(const std::string& path, std::chrono::milliseconds limit);

}  // namespace engine
