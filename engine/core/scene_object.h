#pragma once
// Scene objects: a name, a tag, an active flag, ordered children and the
// components they own.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/life.h"
#include "engine/core/rect_layout.h"

namespace engine {

class Component;
class World;

class SceneObject final : public Lifetime {
public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Shows or hides the object; hiding ends the routines of every component
  // in its subtree.
  void SetActive(bool active);

  // Scheduled for the end of the frame; still reachable until then.
  bool IsDestroying() const { return destroying_; }

  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject* GetChild(std::size_t index) const;
  // In order. A deque: a list's children destroyed in order (a list cleared
  // to be filled again) leave from the front at no cost. It is made at the
  // first child: most objects have none (the leaves of every tile of a
  // long list), and an empty deque takes some 600 bytes.
  class Children {
  public:
    using Items = std::deque<std::unique_ptr<SceneObject>>;
    using iterator = Items::iterator;
    using const_iterator = Items::const_iterator;
    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::unique_ptr<SceneObject>& operator[](std::size_t i) const { return (*items_)[i]; }
    const std::unique_ptr<SceneObject>& back() const { return items_->back(); }
    // Without items, begin and end are both the value-initialised iterator.
    const_iterator begin() const { return items_ ? items_->cbegin() : const_iterator{}; }
    const_iterator end() const { return items_ ? items_->cend() : const_iterator{}; }
    iterator begin() { return items_ ? items_->begin() : iterator{}; }
    iterator end() { return items_ ? items_->end() : iterator{}; }
    void push_back(std::unique_ptr<SceneObject> child) {
      if (!items_) items_ = std::make_unique<Items>();
      items_->push_back(std::move(child));
    }
    iterator erase(iterator at) { return items_->erase(at); }
    void clear() {
      if (items_) items_->clear();
    }

  private:
    std::unique_ptr<Items> items_;
  };
  const Children& children() const { return children_; }
  // Moves this object under `parent` as its last child (nullptr: the root).
  void SetParent(SceneObject* parent);
  // A descendant by a path of names joined by "/".
  SceneObject* Find(std::string_view path) const;
  // "Root/Screen/Button" without the scene root.
  std::string Path() const;

  // The placement is drawn: it changes only through these, each of which
  // moves the world's model version when the value differs.
  const RectLayout& rect() const { return rect_; }
  void SetRect(const RectLayout& rect);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 pivot);
  void SetPosition(Vec2 position);
  void SetSize(Vec2 size);
  void SetScale(Vec2 scale);
  void SetRotation(float degrees);

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its subtree depth first.
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (include_inactive || activeInHierarchy())
      if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = true) const {
    if (include_inactive || activeInHierarchy())
      for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& child : children_) child->GetComponentsInChildren<T>(out, include_inactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // A label for trace lines when the object shows or hides ("" : silent).
  void SetTraceLabel(std::string label) { trace_label_ = std::move(label); }
  const std::string& trace_label() const { return trace_label_; }

private:
  friend class World;
  void Attach(std::unique_ptr<Component> component);
  void PropagateActive(bool now_active);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string trace_label_;
  bool active_ = true;
  bool destroying_ = false;
  SceneObject* parent_ = nullptr;
  Children children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectLayout rect_;
};

// The first enabled component of type T on object; nullptr when it has
// none or there is no object.
template <typename T>
T* EnabledIn(const SceneObject* object) {
  if (!object) return nullptr;
  for (const auto& c : object->components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
  return nullptr;
}

}  // namespace engine
