#pragma once
// Liveness for scene objects and components: a reference that knows when its
// target is gone, so pending work never touches a destroyed object.
//
// Main thread only: the token's count is a plain integer (no atomics), so
// testing a reference costs one load. Work from other threads reaches the
// main thread through MainThread::Post and makes its references there.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

// Shared between an object and every reference to it. `alive` turns false
// when the object is destroyed (at the end of the frame of its Destroy call);
// the token itself lives until the last holder lets go.
struct LifeToken {
  std::uint32_t holders = 1;  // the object itself and every reference
  bool alive = true;

  static LifeToken* Hold(LifeToken* t) {
    if (t) ++t->holders;
    return t;
  }
  static void Drop(LifeToken* t) {
    if (t && --t->holders == 0) delete t;
  }
};

// Base of everything a Ref can point to.
class Lifetime {
public:
  Lifetime() : token_(new LifeToken) {}
  Lifetime(const Lifetime&) : token_(new LifeToken) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  virtual ~Lifetime() {
    token_->alive = false;
    LifeToken::Drop(token_);
  }

  bool IsAlive() const { return token_->alive; }
  LifeToken* token() const { return token_; }

protected:
  void MarkDead() { token_->alive = false; }

private:
  LifeToken* token_;
};

// A non-owning reference. Tests false once the target is destroyed; never
// dereference one without testing it.
template <typename T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }
  Ref(const Ref& other) : target_(other.target_), token_(LifeToken::Hold(other.token_)) {}
  Ref(Ref&& other) noexcept
      : target_(std::exchange(other.target_, nullptr)), token_(std::exchange(other.token_, nullptr)) {}
  Ref& operator=(const Ref& other) {
    if (this != &other) {
      LifeToken* held = LifeToken::Hold(other.token_);
      LifeToken::Drop(token_);
      target_ = other.target_;
      token_ = held;
    }
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      LifeToken::Drop(token_);
      target_ = std::exchange(other.target_, nullptr);
      token_ = std::exchange(other.token_, nullptr);
    }
    return *this;
  }
  ~Ref() { LifeToken::Drop(token_); }

  void Reset(T* target = nullptr) {
    LifeToken* held = target ? LifeToken::Hold(target->token()) : nullptr;
    LifeToken::Drop(token_);
    target_ = target;
    token_ = held;
  }

  // The target if it is still alive, otherwise nullptr.
  T* Get() const { return token_ && token_->alive ? target_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }

private:
  T* target_ = nullptr;
  LifeToken* token_ = nullptr;
};

}  // namespace engine
