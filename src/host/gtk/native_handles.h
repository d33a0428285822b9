#pragma once
// Move-only owners of the native handles the desktop roles hold: GObject
// references and POSIX file descriptors.
#include <glib-object.h>
#include <unistd.h>

#include <utility>

namespace zun::host::gtk {

// Owns one reference of a GObject.
template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller already holds (a "transfer full" result).
  explicit GObjectRef(T* owned) : object_(owned) {}
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  // Adds a reference to a borrowed object ("transfer none").
  [[nodiscard]] static GObjectRef share(T* borrowed) {
    return GObjectRef(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
  }
  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset(T* owned = nullptr) {
    if (object_) g_object_unref(object_);
    object_ = owned;
  }

 private:
  T* object_ = nullptr;
};

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace zun::host::gtk
