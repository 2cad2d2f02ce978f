// The core's SHA-256: published vectors, every padding boundary, and the digest text checks.
#include "sha256.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Sha256, MatchesPublishedVectorsAndPaddingBoundaries) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
    const char* digest;
  };
  const auto a_times = [](std::size_t n) { return std::vector<std::uint8_t>(n, 'a'); };
  std::vector<std::uint8_t> counting;
  // Four rounds of 256 values make 1024 bytes, which is 16 full blocks of 64, so the padding needs
  // a 17th block of its own. The counter is an int because a std::uint8_t would wrap from 255 to 0
  // and the loop would not end.
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) counting.push_back(static_cast<std::uint8_t>(b));
  }
  // Padding adds one 0x80 byte and an 8-byte length. 119 + 1 + 8 = 128 just fills two blocks and
  // 120 spills into a third, which is the edge of 55 and 56 again, one block later.
  const Case cases[] = {
      {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", bytes_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two-block vector", bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 55 bytes are the most that leave room for the length in one block; 56 need a second.
      {"55 bytes", a_times(55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 bytes", a_times(56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 bytes", a_times(63), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 bytes", a_times(64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 bytes", a_times(65), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"119 bytes", a_times(119),
       "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {"120 bytes", a_times(120),
       "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {"128 bytes", a_times(128),
       "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
      {"every byte value, 1 KiB", counting,
       "785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected digests are in lower case, so this also pins the case of the output.
    EXPECT_EQ(sha256_hex(c.input), c.digest);
  }
}

TEST(Sha256, DigestTexts) {
  const std::string digest = sha256_hex(bytes_of("abc"));
  std::string upper = digest;
  for (char& ch : upper) {
    // The letters a to f have an upper case, 'b' - 'a' + 'A' giving 'B'; digits stay as they are.
    if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
  }
  EXPECT_TRUE(is_sha256_hex(digest));
  EXPECT_TRUE(is_sha256_hex(upper));
  // 63 digits, then 65, then 64 characters of which one is not hex: length and alphabet are
  // refused separately.
  EXPECT_FALSE(is_sha256_hex(digest.substr(1)));
  EXPECT_FALSE(is_sha256_hex(digest + "0"));
  EXPECT_FALSE(is_sha256_hex(std::string(63, '0') + "g"));

  EXPECT_TRUE(same_sha256(upper, digest));
  EXPECT_FALSE(same_sha256(std::string(64, '0'), digest));
  EXPECT_FALSE(same_sha256(digest.substr(0, 63), digest));
}

}  // namespace
}  // namespace kinu::core
