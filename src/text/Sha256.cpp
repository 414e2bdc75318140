/*
 * Computes SHA-256 over input that arrives in pieces, and builds the hex form and HMAC-SHA256 on
 * top of it. Add hands whole 64-byte blocks to Block, which folds them into state_, and keeps the
 * remainder in buffer_ for the next call. Finish sends its padding through Add too, so it alters
 * the state, and Reset must come before the next message.
 */
#include "Sha256.h"

#include <algorithm>
#include <cstring>

namespace text {

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kStart = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must stay within 1..31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256() {
  Reset();
}

void Sha256::Reset() {
  state_ = kStart;
  buffered_ = 0;
  length_ = 0;
}

void Sha256::Block(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int i = 0; i < 16; ++i) {
    // Words are read big-endian whatever the machine's byte order: 61 62 63 80 gives 0x61626380.
    // Widening first keeps the shift by 24 out of a signed int.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // The sums here and in the rounds rely on unsigned wrap-around modulo 2^32.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const std::uint32_t t2 =
        (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable takes its neighbour's old value before that neighbour is
    // overwritten, and e needs d before d becomes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256::Add(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  length_ += size;
  if (buffered_ > 0) {
    // Between calls buffered_ stays below 64. With 60 bytes held and 10 arriving, 4 complete the
    // block and the other 6 start the next one.
    const std::size_t take = std::min(size, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data, take);
    buffered_ += take;
    data += take;
    size -= take;
    if (buffered_ < buffer_.size()) {
      return;
    }
    Block(buffer_.data());
    buffered_ = 0;
  }
  // The buffer is empty here, so whole blocks are hashed straight from the caller's bytes without
  // a copy.
  for (; size >= 64; data += 64, size -= 64) {
    Block(data);
  }
  if (size > 0) {
    std::memcpy(buffer_.data(), data, size);
    buffered_ = size;
  }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  // Taken before the padding goes in, because Add raises length_ as well.
  const std::uint64_t bits = length_ * 8;
  // A one bit, zeros up to 56 bytes of the last block, then the length in bits, big-endian.
  std::uint8_t tail[72] = {0x80};
  // The 8 length bytes must end a block. With 3 bytes held, pad is 53 and 3 + 53 + 8 = 64; with 56
  // held there is no room, so pad is 64 and a second block is filled, using all 72 bytes of tail.
  const std::size_t pad = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) {
    tail[pad + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  }
  // This brings the total to a multiple of 64, so Add leaves nothing buffered and state_ is final.
  Add(std::string_view(reinterpret_cast<const char*>(tail), pad + 8));
  std::array<std::uint8_t, 32> hash;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) {
      hash[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
    }
  }
  return hash;
}

std::string HexOf(const std::array<std::uint8_t, 32>& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (const std::uint8_t byte : hash) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return HexOf(hash.Finish());
}

std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message) {
  constexpr std::size_t kBlock = 64;
  // Zero-filled, so a key shorter than the block is extended with zeros; a key of exactly 64 bytes
  // is used as it is.
  std::array<std::uint8_t, kBlock> padded{};
  if (key.size() > kBlock) {
    Sha256 hash;
    hash.Add(key);
    const std::array<std::uint8_t, 32> short_key = hash.Finish();
    std::copy(short_key.begin(), short_key.end(), padded.begin());
  } else {
    std::copy(key.begin(), key.end(), padded.begin());
  }
  std::array<char, kBlock> inner;
  std::array<char, kBlock> outer;
  for (std::size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(padded[i] ^ 0x36);
    outer[i] = static_cast<char>(padded[i] ^ 0x5C);
  }
  Sha256 hash;
  hash.Add(std::string_view(inner.data(), kBlock));
  hash.Add(message);
  const std::array<std::uint8_t, 32> innerHash = hash.Finish();
  // The inner hash is already copied out, so the same object can start afresh for the outer pass.
  hash.Reset();
  hash.Add(std::string_view(outer.data(), kBlock));
  hash.Add(std::string_view(reinterpret_cast<const char*>(innerHash.data()), innerHash.size()));
  return hash.Finish();
}

}  // namespace text
