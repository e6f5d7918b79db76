#include "engine/platform/shared_library.h"

#include <dlfcn.h>

namespace engine {

SharedLibrary::SharedLibrary(const char* soname, std::span<const char* const> names, void** addresses,
                             std::string (*after_open)())
    : soname_(soname), names_(names), addresses_(addresses), after_open_(after_open) {}

bool SharedLibrary::Load() {
  std::call_once(once_, [this] { Open(); });
  return IsLoaded();
}

std::string SharedLibrary::error() const {
  return state_.load(std::memory_order_acquire) == State::Missing ? error_ : std::string();
}

const char* SharedLibrary::error_text() const {
  return state_.load(std::memory_order_acquire) == State::Missing ? error_.c_str() : "";
}

void SharedLibrary::Open() {
  const std::string prefix = std::string(soname_) + " cannot be loaded: ";
  // RTLD_LOCAL: the library's names stay out of the process's global scope,
  // so they never stand in for the engine's functions of the same names.
  void* handle = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error_ = prefix + (why ? why : "not found");
    state_.store(State::Missing, std::memory_order_release);
    return;
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    dlerror();
    addresses_[i] = dlsym(handle, names_[i]);
    if (!addresses_[i]) {
      // A library of another version, without a function the engine uses:
      // nothing of it is used. It stays open (another part of the process
      // may hold it too).
      error_ = prefix + "it has no " + names_[i];
      for (std::size_t j = 0; j < names_.size(); ++j) addresses_[j] = nullptr;
      state_.store(State::Missing, std::memory_order_release);
      return;
    }
  }
  if (after_open_) {
    if (std::string why = after_open_(); !why.empty()) {
      error_ = prefix + why;
      state_.store(State::Missing, std::memory_order_release);
      return;
    }
  }
  state_.store(State::Loaded, std::memory_order_release);
}

}  // namespace engine
