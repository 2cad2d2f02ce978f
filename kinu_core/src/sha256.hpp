// The SHA-256 digest, so the core can check that an asset's stated digest is its content's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kinu::core {

inline constexpr std::size_t sha256_hex_chars = 64;

// The digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// Exactly 64 characters, each a digit or a letter a to f in either case.
bool is_sha256_hex(std::string_view text);

// Whether a stated digest names the same value as a computed one, letter case aside.
bool same_sha256(std::string_view stated, std::string_view computed);

}  // namespace kinu::core
