#pragma once

// SHA-256 of a byte string: names a test file by its bytes, wherever it was copied to. HMAC-SHA256
// over it keys a published test's hashes with the test's own salt.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The hash fed in parts: Add any number of times, then Finish once.
class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The 32 bytes of the hash; the object is spent afterwards (Reset to use it again).
  std::array<std::uint8_t, 32> Finish();
  void Reset();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

// 64 lowercase hex digits.
std::string HexOf(const std::array<std::uint8_t, 32>& hash);
std::string Sha256Hex(std::string_view bytes);

// HMAC-SHA256 of `message` under `key` (RFC 2104: a key longer than a block is hashed first).
std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message);

}  // namespace text
