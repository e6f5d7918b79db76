#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the
// frame scheduler.
//
//   engine::Routine Blink() {
//     co_await engine::WaitForSeconds(0.5);
//     ...
//   }
//   StartRoutine(Blink());
//
// The first step runs during StartRoutine. A seconds wait resumes on the
// first later frame whose time is at or past the deadline (never in the frame
// that started the wait); a frame wait resumes on the next frame; an
// operation wait resumes in the frame after the operation completes. Do not
// write routines as lambdas with captures: the captures die before the body
// runs.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;

// Identifies a started routine; tests false once it has ended.
struct RoutineId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0: no routine
  explicit operator bool() const { return generation != 0; }
};

class [[nodiscard]] Routine {
public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::uint32_t slot = 0;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    // The scheduler destroys a finished frame once its resume returns.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  // Destroys a routine that was never started; nothing of it runs afterwards.
  ~Routine() { Reset(); }

  // Hands the frame over (to the scheduler).
  Handle Release() { return std::exchange(handle_, {}); }

private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// co_await WaitForSeconds(s): s seconds (0 or less: the next frame).
struct WaitForSeconds {
  explicit WaitForSeconds(double seconds_) : seconds(seconds_) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// co_await NextFrame(): the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Something that completes later on the main thread (a web request, an SDK
// call). co_await WaitFor(op) resumes in the frame after Complete().
class AsyncOperation {
public:
  AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;
  ~AsyncOperation();

  bool IsDone() const { return done_; }
  // Main thread only. Wakes the waiting routine, if any, next frame.
  void Complete();

private:
  friend struct WaitFor;
  friend class Scheduler;
  bool done_ = false;
  Scheduler* scheduler_ = nullptr;
  RoutineId waiter_{};
};

struct WaitFor {
  explicit WaitFor(AsyncOperation& op_) : op(op_) {}
  AsyncOperation& op;
  // A routine still suspends once when the operation is already done, so it
  // always resumes in a later frame.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

}  // namespace engine
