// Throughput of the command JSON form on a journal of 10,000 brush strokes of 500 pen samples
// each, one command per line as a diagnostics recording keeps them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command.hpp"
#include "command_json.hpp"
#include "json.hpp"

namespace {

using namespace kinu::core;

// A journal line as the journal writes it: the command's value as compact text.
std::expected<std::string, std::string> command_json_text(const Command& command) {
  auto value = command_json_value(command);
  if (!value) return std::unexpected(std::move(value.error()));
  return json::write(*value);
}

// A journal line read back: parsed, then read as a command.
std::expected<Command, std::string> read_command_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error().text());
  return read_command(*value);
}

constexpr std::size_t journal_commands = 10'000;
constexpr std::size_t samples_per_stroke = 500;
constexpr double sample_interval_ms = 1000.0 / 240.0;  // a pen reporting at 240 Hz

// A wandering pen stroke with varying pressure and tilt, at full double precision as the view
// mapping leaves stage coordinates.
Command brush_stroke(std::uint64_t n, std::uint32_t& seed) {
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  Command::BrushStroke stroke;
  stroke.layer = LayerId{1 + n % 8};
  stroke.frame = static_cast<std::uint32_t>(n % 240);
  stroke.brush.size = 6.0;
  stroke.brush.color = Rgba8{20, 20, 30, 255};
  stroke.samples.reserve(samples_per_stroke);
  double x = next() * 1920.0;
  double y = next() * 1080.0;
  for (std::size_t i = 0; i < samples_per_stroke; ++i) {
    x += next() * 6.0 - 3.0;
    y += next() * 6.0 - 3.0;
    stroke.samples.push_back(PenSample{
        x, y, static_cast<float>(next()), static_cast<float>(next() * 0.6 - 0.3),
        static_cast<float>(next() * 0.6 - 0.3), static_cast<double>(i) * sample_interval_ms});
  }
  return stroke;
}

struct Journal {
  std::vector<Command> commands;
  std::string text;  // one compact command per line

  Journal() {
    std::uint32_t seed = 12345;
    commands.reserve(journal_commands);
    for (std::uint64_t n = 0; n < journal_commands; ++n) commands.push_back(brush_stroke(n, seed));
    // The lines differ little in length: reserve from the first so the text is not regrown.
    const std::size_t line_bytes = command_json_text(commands.front())->size() + 1;
    text.reserve(line_bytes * journal_commands + line_bytes * journal_commands / 10);
    for (const Command& c : commands) {
      text += *command_json_text(c);
      text += '\n';
    }
  }
};

Journal& journal() {
  static Journal j;
  return j;
}

void set_journal_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["commands"] = static_cast<double>(journal_commands);
}

// Each command's journal value built and printed as one line; the line goes out as a recording
// writes it, so only the bytes are counted.
void BM_WriteJournal(benchmark::State& state) {
  const Journal& j = journal();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Command& c : j.commands) {
      auto line = command_json_text(c);
      benchmark::DoNotOptimize(line);
      bytes += line->size() + 1;
    }
  }
  set_journal_bytes(state, bytes);
}

// Each line parsed and read back into its command, as a command script's steps are.
void BM_ReadJournal(benchmark::State& state) {
  const std::string_view text = journal().text;
  for (auto _ : state) {
    std::size_t read = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      auto c = read_command_text(text.substr(at, end - at));
      benchmark::DoNotOptimize(c);
      read += c.has_value();
      at = end + 1;
    }
    if (read != journal_commands) state.SkipWithError("a journalled command did not read back");
  }
  set_journal_bytes(state, text.size());
}

BENCHMARK(BM_WriteJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJournal)->Unit(benchmark::kMillisecond);

}  // namespace
