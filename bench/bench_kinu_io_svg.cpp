// SVG import through the guard on the reader thread: an illustration just under the user
// import's segment budget, and a drawing near the export check's limits (a million XML nodes,
// ten million segments). Time, and the process's peak memory during the import.
#include <benchmark/benchmark.h>

#include <fstream>
#include <span>
#include <string>

#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"

namespace {

using namespace kinu::io;

// The peak resident size since the last reset, from the kernel's own count.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double memory_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0)
      return std::stod(line.substr(std::string(field).size())) / 1024.0;
  }
  return 0.0;
}

void append_number(std::string& out, int v) { out += std::to_string(v); }

// Styled shapes with gradients and curves, and symbols placed again by <use>.
const std::string& illustration() {
  static const std::string text = [] {
    std::string t =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
        R"(width="2000" height="2000" viewBox="0 0 1000 1000"><style>)";
    for (int k = 0; k < 20; ++k) {
      t += ".c" + std::to_string(k) + "{fill:#" + std::to_string(100000 + k * 37) +
           ";stroke:#222;stroke-width:" + std::to_string(1 + k % 3) + "} ";
    }
    t += "g.layer > path{stroke-linejoin:round}</style><defs>";
    for (int k = 0; k < 5; ++k) {
      t += "<linearGradient id=\"g" + std::to_string(k) +
           "\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#fff\"/>"
           "<stop offset=\"1\" stop-color=\"#0" +
           std::to_string(k) + "8\"/></linearGradient>";
    }
    for (int s = 0; s < 10; ++s) {
      t += "<path id=\"leaf" + std::to_string(s) + "\" d=\"M0 0";
      for (int i = 0; i < 48; ++i) {
        t += " c3 -4 6 -4 " + std::to_string(8 + (i + s) % 5) + " 0";
      }
      t += " a20 20 0 0 1 -40 0z\"/>";
    }
    t += "</defs>";
    for (int layer = 0; layer < 20; ++layer) {
      t += "<g class=\"layer\" transform=\"rotate(" + std::to_string(layer * 7) + " 500 500)\">";
      for (int p = 0; p < 178; ++p) {
        t += "<path class=\"c" + std::to_string((layer + p) % 20) + "\" d=\"M";
        append_number(t, p * 13 % 1000);
        t += ' ';
        append_number(t, layer * 50);
        for (int i = 0; i < 48; ++i) t += " q5 -9 10 0";
        t += "z\"/>";
      }
      for (int u = 0; u < 20; ++u) {
        t += "<use xlink:href=\"#leaf" + std::to_string(u % 10) + "\" x=\"" +
             std::to_string(u * 40) + "\" y=\"" + std::to_string(layer * 45) + "\" fill=\"url(#g" +
             std::to_string(u % 5) + ")\"/>";
      }
      t += "</g>";
    }
    return t + "</svg>";
  }();
  return text;
}

// 333,000 groups of one path of 30 commands with a line break after each: 999,003 nodes.
const std::string& near_verification_limits() {
  static const std::string text = [] {
    std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000">)";
    t.reserve(140'000'000);
    for (int g = 0; g < 333'000; ++g) {
      t += "<g><path fill=\"#3a6\" d=\"M";
      append_number(t, g % 4000);
      t += ' ';
      append_number(t, g / 100);
      for (int i = 0; i < 14; ++i) t += " l3 1 c1 2 3 4 5 1";
      t += "z\"/></g>\n";
    }
    return t + "</svg>";
  }();
  return text;
}

void run_import(benchmark::State& state, const std::string& file, const SvgImportOptions& options) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            file.size());
  std::size_t shapes = 0, nodes = 0;
  double peak = 0.0;
  const double before = memory_mib("VmRSS:");
  for (auto _ : state) {
    reset_peak_memory();
    auto text = check_svg_text(bytes, options.max_bytes);
    if (!text) {
      state.SkipWithError(text.error().message.c_str());
      return;
    }
    auto result = import_svg_on_reader_thread(*text, options);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    peak = std::max(peak, memory_mib("VmHWM:"));
    shapes = result->shapes.size();
    nodes = 0;
    for (const auto& s : result->shapes) {
      for (const auto& c : s.contours) nodes += c.nodes.size();
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["rss_before_MiB"] = before;
  state.counters["peak_MiB"] = peak;
}

void BM_SvgImportNearUserBudget(benchmark::State& state) {
  run_import(state, illustration(), SvgImportOptions::user_import());
}
BENCHMARK(BM_SvgImportNearUserBudget)->Unit(benchmark::kMillisecond);

void BM_SvgImportNearVerificationLimits(benchmark::State& state) {
  run_import(state, near_verification_limits(), SvgImportOptions::export_check());
}
BENCHMARK(BM_SvgImportNearVerificationLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
