// What the stand-in keeps of what anyone may send it (requests, posted bodies): the latest
// items within a count and a total of bytes, so that a flood of posts cannot make it grow
// without end. The oldest items go first; an item larger than the whole byte bound is not
// kept. Not locked: its owner guards it.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace kxw::service {

template <typename Item>
class BoundedLog {
 public:
  BoundedLog(std::size_t maxItems, std::size_t maxBytes)
      : maxItems_(maxItems), maxBytes_(maxBytes) {}

  // Keeps `item`, which takes `bytes`, and drops the oldest items beyond the bounds.
  void Add(Item item, std::size_t bytes) {
    if (bytes > maxBytes_ || maxItems_ == 0) return;
    items_.push_back({std::move(item), bytes});
    bytes_ += bytes;
    while (items_.size() > maxItems_ || bytes_ > maxBytes_) {
      bytes_ -= items_.front().second;
      items_.pop_front();
    }
  }

  // Drops every item for which `drop` answers true.
  template <typename Predicate>
  void RemoveIf(Predicate drop) {
    for (auto it = items_.begin(); it != items_.end();) {
      if (drop(it->first)) {
        bytes_ -= it->second;
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Calls `visit` on each item kept, oldest first.
  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (const auto& [item, bytes] : items_) visit(item);
  }

  std::size_t size() const { return items_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t maxItems_;
  std::size_t maxBytes_;
  std::deque<std::pair<Item, std::size_t>> items_;
  std::size_t bytes_ = 0;
};

}  // namespace kxw::service
