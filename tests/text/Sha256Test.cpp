/*
 * Checks SHA-256 and HMAC-SHA-256 against fixed digests, and the incremental hash object against
 * the one-shot function. The parameterised suites take a message, or a key and message, from a
 * case table and compare the hex result with the one listed. The remaining tests drive the object
 * itself through its Add, Finish and Reset calls: many equal chunks, a message split at each
 * position, single bytes, and reuse after a reset. Two of these take their expected value from
 * Sha256Hex, so they rely on the table cases to pin that function down.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/Sha256.h"

namespace text {
namespace {

// One row of the digest table. The name becomes the suffix of the generated test's name, as in
// HashToTheirPublishedDigest/Abc, so it must be unique in the table and hold only letters, digits
// and underscores.
struct HashCase {
  const char* name;
  // A std::string rather than a char pointer, because a message may contain zero bytes:
  // NulAndHighBytes gives its length, 3, explicitly and would otherwise end up empty.
  std::string bytes;
  // 64 lowercase hex digits; the comparison is exact, so uppercase digits would fail.
  const char* hex;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HashCase. Without it, the parameter would be printed as a dump of the object's raw bytes.
void PrintTo(const HashCase& c, std::ostream* os) {
  *os << c.name;
}

class Sha256Vectors : public ::testing::TestWithParam<HashCase> {};

TEST_P(Sha256Vectors, HashToTheirPublishedDigest) {
  EXPECT_EQ(Sha256Hex(GetParam().bytes), GetParam().hex);
}

// The published test vectors, and messages of 'a' at each edge of the padding: the length
// fits the last block (55), just does not (56, 57), fills it (63, 64), starts the next (65),
// and the same in the second block (119, 120).
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256Vectors,
    ::testing::Values(
        HashCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        HashCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        HashCase{"Bits448", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        HashCase{"Bits896",
                 "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                 "klmnopqrlmnopqrsmnopqrstnopqrstu",
                 "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        HashCase{"A55", std::string(55, 'a'),
                 "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        HashCase{"A56", std::string(56, 'a'),
                 "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        HashCase{"A57", std::string(57, 'a'),
                 "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
        HashCase{"A63", std::string(63, 'a'),
                 "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        HashCase{"A64", std::string(64, 'a'),
                 "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        HashCase{"A65", std::string(65, 'a'),
                 "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        HashCase{"A119", std::string(119, 'a'),
                 "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        HashCase{"A120", std::string(120, 'a'),
                 "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        HashCase{"NulAndHighBytes", std::string("\0\xff\x80", 3),
                 "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211"}),
    [](const ::testing::TestParamInfo<HashCase>& info) { return info.param.name; });

TEST(Sha256, AMillionAsFedInChunks) {
  // 1000 bytes are 15 blocks of 64 and 40 over, so the chunks start at shifting offsets within a
  // block and line up again only after every eighth (8000 = 125 * 64).
  const std::string chunk(1000, 'a');
  Sha256 hash;
  for (int i = 0; i < 1000; ++i) {
    hash.Add(chunk);
  }
  EXPECT_EQ(HexOf(hash.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Fed in two parts split anywhere, and byte by byte, a message hashes as it does whole: the
// buffer of a part block carries over however the parts fall.
TEST(Sha256, PartsGiveTheHashOfTheWhole) {
  std::string message;
  for (int i = 0; i < 200; ++i) {
    // The factor 37 is odd, so the 200 bytes are all different modulo 256 and a lost or swapped
    // byte changes the message; i = 145 gives 5376, a zero byte.
    message += static_cast<char>(i * 37 + 11);
  }
  const std::string whole = Sha256Hex(message);
  // The bound is inclusive: splits 0 and 200 make the first or the second part empty, so adding
  // nothing must leave the hash unchanged.
  for (std::size_t split = 0; split <= message.size(); ++split) {
    Sha256 hash;
    hash.Add(std::string_view(message).substr(0, split));
    hash.Add(std::string_view(message).substr(split));
    ASSERT_EQ(HexOf(hash.Finish()), whole) << "split at " << split;
  }
  Sha256 bytewise;
  for (const char c : message) {
    // The length is given because a lone char has no terminator, and the view is valid only during
    // this pass of the loop.
    bytewise.Add(std::string_view(&c, 1));
  }
  EXPECT_EQ(HexOf(bytewise.Finish()), whole);
}

TEST(Sha256, ResetStartsAnew) {
  Sha256 hash;
  hash.Add("something else");
  // The digest is dropped on purpose: Reset is tested on an object already finished, not on one in
  // mid-message.
  hash.Finish();
  hash.Reset();
  hash.Add("abc");
  EXPECT_EQ(HexOf(hash.Finish()), Sha256Hex("abc"));
}

struct HmacCase {
  const char* name;
  // Its length selects the path through HMAC: 131 bytes exceed the 64-byte block, 64 just fill it,
  // and shorter keys are padded with zeros.
  std::string key;
  std::string message;
  const char* hex;
};

void PrintTo(const HmacCase& c, std::ostream* os) {
  *os << c.name;
}

class HmacVectors : public ::testing::TestWithParam<HmacCase> {};

TEST_P(HmacVectors, MacToTheirPublishedValue) {
  EXPECT_EQ(HexOf(HmacSha256(GetParam().key, GetParam().message)), GetParam().hex);
}

// RFC 4231's cases 1, 2 and 6 (a key longer than a block, hashed first), a key of exactly one
// block (used as it is), and nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, HmacVectors,
    ::testing::Values(HmacCase{"Rfc1", std::string(20, '\x0b'), "Hi There",
                               "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
                      HmacCase{"Rfc2", "Jefe", "what do ya want for nothing?",
                               "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
                      HmacCase{"Rfc6LongKey", std::string(131, '\xaa'),
                               "Test Using Larger Than Block-Size Key - Hash Key First",
                               "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
                      HmacCase{"BlockKey", std::string(64, '\xaa'), "abc",
                               "2f8cff867f2668ca93d3c5b03ba9f816746742eda349b3bc4bb35aa27816754c"},
                      HmacCase{"Empty", "", "",
                               "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"}),
    [](const ::testing::TestParamInfo<HmacCase>& info) { return info.param.name; });

}  // namespace
}  // namespace text
