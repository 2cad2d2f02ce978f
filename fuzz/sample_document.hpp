// A small animation made through commands alone, the starting point of the command harness and
// the source of the seeds: every seed is what the project's own writers make of it.
#pragma once

#include <vector>

#include "command.hpp"

namespace kinu::fuzz {

struct SampleDocument {
  core::Document doc;
  std::vector<core::Command> commands;  // as applied, in order
};

// Strokes, a fill, a symbol with a tween, a camera, paint, a bitmap and a sound, with their
// media. The same on every call. Its strokes have few samples and its shapes are small: every
// command the fuzzer derives from one fits them again (the fill fits the outline of the ring it
// fills, whose length sets its cost), and every check writes what they became.
SampleDocument sample_document();

// The PNG and WAV media the sample holds.
core::Bytes sample_png();
core::Bytes sample_wav();

}  // namespace kinu::fuzz
