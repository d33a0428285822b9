#pragma once
// Move-only owner of one GObject reference: unref on destruction, no copies.
#include <glib-object.h>

#include <utility>

namespace zun::host::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already holds (a *_new() result).
  explicit GObjectPtr(T* owned) : object_(owned) {}
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  // Adds a reference of our own to an object someone else owns.
  [[nodiscard]] static GObjectPtr share(T* borrowed) {
    return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
  }

  void reset(T* owned = nullptr) {
    if (object_) g_object_unref(object_);
    object_ = owned;
  }
  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace zun::host::gtk
