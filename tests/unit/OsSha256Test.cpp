// The contract of os/Sha256.h, run by both builds: nettle natively, CNG's bcrypt.dll under Wine,
// the same digests from either, whatever pieces the bytes come in.
#include "os/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "os/TestSeams.h"

namespace os {
namespace {

std::string Hex(const Sha256Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 0xF];
  }
  return text;
}

// The examples of FIPS 180-2: an empty message, one block, two blocks, a million bytes.
struct Vector {
  const char* Name;
  std::string Message;
  const char* Digest;
};
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class OsSha256 : public ::testing::Test {
 protected:
  void SetUp() override { ResetForTests(); }
  void TearDown() override { ResetForTests(); }
};

TEST_F(OsSha256, GivesTheStandardsDigestsWhateverPiecesTheBytesComeIn) {
  for (const Vector& vector : kVectors) {
    Sha256 whole;
    whole.Update(vector.Message.data(), vector.Message.size());
    EXPECT_EQ(Hex(whole.Finish()), vector.Digest) << vector.Name;

    // In pieces of uneven sizes, empty ones among them.
    Sha256 pieces;
    std::size_t at = 0;
    for (std::size_t size = 0; at < vector.Message.size(); size = (size * 7 + 3) % 9001) {
      const std::size_t n = std::min(size, vector.Message.size() - at);
      pieces.Update(vector.Message.data() + at, n);
      at += n;
    }
    EXPECT_EQ(Hex(pieces.Finish()), vector.Digest) << vector.Name << " in pieces";
  }
}

TEST_F(OsSha256, StartsAfreshAfterEachDigestAndWhenMoved) {
  Sha256 hash;
  hash.Update("abc", 3);
  const Sha256Digest first = hash.Finish();
  hash.Update("abc", 3);
  EXPECT_EQ(hash.Finish(), first);
  EXPECT_EQ(Hex(hash.Finish()), kVectors[0].Digest);

  hash.Update("ab", 2);
  Sha256 moved(std::move(hash));
  moved.Update("c", 1);
  EXPECT_EQ(moved.Finish(), first);
}

// Where Windows 7 without its update refuses LOAD_LIBRARY_SEARCH_SYSTEM32, bcrypt.dll is loaded
// by the system folder's full path, and hashes the same.
TEST_F(OsSha256, HashesTheSameWhereTheSystemFolderFlagIsRefused) {
  RefuseSystemFolderSearchForTests(true);
  Sha256 hash;
  hash.Update(kVectors[2].Message.data(), kVectors[2].Message.size());
  EXPECT_EQ(Hex(hash.Finish()), kVectors[2].Digest);
}

}  // namespace
}  // namespace os
