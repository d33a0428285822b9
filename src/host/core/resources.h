#pragma once
// The resource table: host-side objects that a command hands to the page by
// number (for instance an update that the updater's check has found). The page
// holds only the number; the object lives here until the page closes it or the
// application ends.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace zun::host {

// Anything the table can hold; owners derive from it.
class Resource {
 public:
  virtual ~Resource() = default;
};

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  // Files the object under a new id; ids start at 1 and are never reused.
  ResourceId add(std::shared_ptr<Resource> resource);
  // The object under `id` when it is a T; null when the id is unknown or of another kind.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(find(id));
  }
  // Releases the table's reference; false when the id is unknown. Work still
  // holding the object (a running download) keeps it until it ends.
  bool close(ResourceId id);
  [[nodiscard]] std::size_t size() const;

 private:
  [[nodiscard]] std::shared_ptr<Resource> find(ResourceId id) const;

  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> table_;
  ResourceId next_id_ = 1;
};

}  // namespace zun::host
