#pragma once
// The application's typed state store: one value per type, stored once and
// shared by every thread for the rest of the run.
#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace zun::host {

class StateStore {
 public:
  // Stores `value` unless a value of that type is already there; true when stored.
  template <class T>
  bool store(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  [[nodiscard]] std::shared_ptr<T> lookup() const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::any> values_;
};

}  // namespace zun::host
