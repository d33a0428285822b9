/*
 * Keeps host objects in a map keyed by id, all guarded by one mutex. add hands out ids that only
 * increase, find looks an id up for the typed get, and close drops the table's reference to the
 * object.
 */
#include "host/core/resources.h"

#include <utility>

namespace zun::host {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // Post-increment: the first call returns 1 and leaves next_id_ at 2.
  ResourceId id = next_id_++;
  table_.emplace(id, std::move(resource));
  return id;
}

bool ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> released;  // dropped after the lock is let go
  std::lock_guard lock(mutex_);
  auto found = table_.find(id);
  if (found == table_.end()) return false;
  // Locals are destroyed in reverse order, so the lock is released before `released` runs the
  // object's destructor, and a destructor that calls back into the table does not lock the
  // non-recursive mutex_ twice on one thread.
  released = std::move(found->second);
  table_.erase(found);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return table_.size();
}

std::shared_ptr<Resource> ResourceTable::find(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto found = table_.find(id);
  return found == table_.end() ? nullptr : found->second;
}

}  // namespace zun::host
