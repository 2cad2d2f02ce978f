#include "ui/id.hpp"

namespace kinu::ui {
namespace {

// FNV-1a over the bytes, then a SplitMix64 finaliser so that short texts spread over all 64 bits.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return mix(h);
}

// Order matters: (a, b) and (b, a) are different pairs.
std::uint64_t pair(std::uint64_t first, std::uint64_t second) {
  return mix(first ^ mix(second + 0x632be59bd9b4e019ull));
}

}  // namespace

Id Id::with(std::uint64_t number) const { return Id{pair(value, number)}; }
Id Id::with(std::string_view text) const { return Id{pair(value, hash_text(text))}; }

std::uint32_t Id::imgui_id() const {
  const auto folded = static_cast<std::uint32_t>(value ^ (value >> 32));
  return folded == 0 ? 1u : folded;
}

Id make_id(std::string_view text) { return Id{hash_text(text)}; }
Id make_id(std::string_view text, std::uint64_t number) { return make_id(text).with(number); }
Id make_id(std::string_view text, std::string_view second) { return make_id(text).with(second); }

}  // namespace kinu::ui
