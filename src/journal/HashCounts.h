#pragma once

// Counts by a 64-bit hash, open addressed: a merge looks each record up a few times, and a map
// of nodes would spend most of it allocating them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace journal {

class HashCounts {
 public:
  std::uint32_t& operator[](std::uint64_t key) {
    if (2 * (size_ + 1) > keys_.size()) {
      Grow(std::max<std::size_t>(64, 2 * keys_.size()));
    }
    const std::size_t at = Find(key);
    if (keys_[at] == 0) {
      keys_[at] = Stored(key);
      ++size_;
    }
    return values_[at];
  }
  // Room for `count` keys without growing.
  void Reserve(std::size_t count) {
    std::size_t size = 64;
    while (size < 2 * count) {
      size *= 2;
    }
    if (size > keys_.size()) {
      Grow(size);
    }
  }
  std::uint32_t Get(std::uint64_t key) const { return keys_.empty() ? 0 : values_[Find(key)]; }

 private:
  static std::uint64_t Stored(std::uint64_t key) { return key == 0 ? 1 : key; }  // 0 is free
  std::size_t Find(std::uint64_t key) const {
    const std::uint64_t stored = Stored(key);
    const std::size_t mask = keys_.size() - 1;
    std::size_t at = static_cast<std::size_t>((stored * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (keys_[at] != 0 && keys_[at] != stored) {
      at = (at + 1) & mask;
    }
    return at;
  }
  void Grow(std::size_t size) {
    std::vector<std::uint64_t> keys = std::move(keys_);
    std::vector<std::uint32_t> values = std::move(values_);
    keys_.assign(size, 0);
    values_.assign(keys_.size(), 0);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] != 0) {
        const std::size_t at = Find(keys[k]);
        keys_[at] = keys[k];
        values_[at] = values[k];
      }
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t size_ = 0;
};

}  // namespace journal
