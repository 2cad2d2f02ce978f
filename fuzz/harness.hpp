// What each harness defines: one run of its reader over one input. Bad input must end in an
// error value; anything else (a crash, a sanitizer report, a failed check) is a finding.
#pragma once

#include <cstdint>
#include <span>

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input);

// What a harness builds once, before the fuzzer's first run, so that no run pays for it and
// none differs from the others by having built it. Harnesses without such state leave it out.
void fuzz_prepare();

// Aborts with the text when a property of the reader does not hold, so that the fuzzer keeps
// the input as a crash.
[[noreturn]] void finding(const char* what);

}  // namespace kinu::fuzz
