#pragma once
// A shared library opened at run time by its soname, with the functions the
// engine calls looked up by name. Opened once, on the first Load() from any
// thread (the others wait for it); never closed. Either every function is
// found or the library counts as missing, with the reason in error().
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>

namespace engine {

class SharedLibrary {
public:
  // `names` and `addresses` are parallel and outlive the object: addresses[i]
  // receives the address of names[i]. `after_open`, when given, runs once
  // right after every function was found (a library's own set-up); a
  // non-empty text it returns makes the library count as missing.
  SharedLibrary(const char* soname, std::span<const char* const> names, void** addresses,
                std::string (*after_open)() = nullptr);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library on the first call; true when it can be used.
  bool Load();
  // True when Load() has finished and succeeded; never opens anything.
  bool IsLoaded() const { return state_.load(std::memory_order_acquire) == State::Loaded; }
  // True when Load() has finished, with or without success.
  bool IsTried() const { return state_.load(std::memory_order_acquire) != State::Untried; }
  // Why the library cannot be used ("libx.so.1 cannot be loaded: ..."); empty
  // while it is untried or loaded.
  std::string error() const;
  // The same as a C string that lives as long as the object.
  const char* error_text() const;
  const char* soname() const { return soname_; }

private:
  enum class State { Untried, Loaded, Missing };
  void Open();

  const char* soname_;
  std::span<const char* const> names_;
  void** addresses_;
  std::string (*after_open_)();
  std::once_flag once_;
  std::atomic<State> state_{State::Untried};
  std::string error_;  // written once, before state_ becomes Missing
};

}  // namespace engine
