#pragma once
// Liveness for scene objects and components: a reference that knows when its
// target is gone, so pending work never touches a destroyed object.
#include <memory>

namespace engine {

// Shared between an object and every reference to it. `alive` turns false
// when the object is destroyed (at the end of the frame of its Destroy call).
struct LifeToken {
  bool alive = true;
};

// Base of everything a Ref can point to.
class Lifetime {
public:
  Lifetime() : token_(std::make_shared<LifeToken>()) {}
  Lifetime(const Lifetime&) : token_(std::make_shared<LifeToken>()) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  virtual ~Lifetime() { token_->alive = false; }

  bool IsAlive() const { return token_->alive; }
  const std::shared_ptr<LifeToken>& token() const { return token_; }

protected:
  void MarkDead() { token_->alive = false; }

private:
  std::shared_ptr<LifeToken> token_;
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

  void Reset(T* target = nullptr) {
    target_ = target;
    token_ = target ? std::weak_ptr<LifeToken>(target->token()) : std::weak_ptr<LifeToken>();
  }

  // The target if it is still alive, otherwise nullptr.
  T* Get() const {
    if (!target_) return nullptr;
    auto token = token_.lock();
    return token && token->alive ? target_ : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }

private:
  T* target_ = nullptr;
  std::weak_ptr<LifeToken> token_;
};

}  // namespace engine
