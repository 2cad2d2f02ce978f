// SVG import through the guard on the reader thread: an illustration just under the user
// import's segment budget, a drawing near the export check's limits (a million XML nodes, ten
// million segments), and style sheets built to cost as much as the user import lets through.
// Time, and the process's peak memory during the import.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <span>
#include <string>

#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"
#include "svg/import/parse.hpp"
#include "svg/import/prescan.hpp"
#include "xml/xml.hpp"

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

// Style sheets of the user import's size (32 MiB at most) that cost as much as they can: rules of
// one substring test whose needle almost matches everywhere in long attribute values, as `rules`
// rules × `elements` rectangles, each value `value_bytes` long; one rule whose :not() lists
// `compounds` classes, over `elements` rectangles; a long namespace name; rules that match
// everywhere; one block of declarations under a long list of selectors; many at-rules; many
// namespace prefixes.
std::string substring_sheet(int rules, int elements, std::size_t value_bytes,
                            std::size_t needle_bytes) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>)";
  const std::string needle = std::string(needle_bytes - 1, 'a') + 'b';
  for (int r = 0; r < rules; ++r)
    t += "[data-note" + std::to_string(r % 4) + "*=\"" + needle + "\"]{fill:#c33}\n";
  t += "</style>";
  const std::string value(value_bytes, 'a');
  for (int e = 0; e < elements; ++e) {
    t += "<rect width=\"1\" height=\"1\" data-note" + std::to_string(e % 4) + "=\"" + value +
         "\"/>\n";
  }
  return t + "</svg>";
}

std::string not_list_sheet(int compounds, int elements) {
  std::string t =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>rect:not()";
  for (int c = 0; c < compounds; ++c) t += (c > 0 ? ",.n" : ".n") + std::to_string(c);
  t += "){fill:#c33}</style>";
  for (int e = 0; e < elements; ++e) t += "<rect width=\"1\" height=\"1\"/>\n";
  return t + "</svg>";
}

// `rules` rules of one attribute test in a namespace whose name is `uri_bytes` long, over
// `elements` rectangles that each carry the attribute in that namespace.
std::string namespaced_sheet(int rules, int elements, std::size_t uri_bytes) {
  const std::string uri = "urn:" + std::string(uri_bytes - 4, 'z');
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:z=")" + uri +
                  R"(" width="100" height="100"><style>@namespace z ")" + uri + "\";\n";
  for (int r = 0; r < rules; ++r) t += "[z|v]{fill:#c33}\n";
  t += "</style>";
  for (int e = 0; e < elements; ++e) t += "<rect width=\"1\" height=\"1\" z:v=\"1\"/>\n";
  return t + "</svg>";
}

// `rules` rules that every rectangle matches, over `elements` rectangles: each element gathers
// the declarations of all of them.
std::string everywhere_sheet(int rules, int elements) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>)";
  for (int r = 0; r < rules; ++r) t += "[width]{fill:#c33}\n";
  t += "</style>";
  for (int e = 0; e < elements; ++e) t += "<rect width=\"1\" height=\"1\"/>\n";
  return t + "</svg>";
}

// One rule whose list of `selectors` selectors shares a block of `declarations` declarations,
// over `elements` rectangles.
std::string long_list_sheet(int selectors, int declarations, int elements) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>)";
  for (int s = 0; s < selectors; ++s) t += s > 0 ? ",rect" : "rect";
  t += "{";
  for (int d = 0; d < declarations; ++d) t += "fill:#c33;";
  t += "}</style>";
  for (int e = 0; e < elements; ++e) t += "<rect width=\"1\" height=\"1\"/>\n";
  return t + "</svg>";
}

// `count` at-rules with no block and no rule after them; or `count` declared namespace prefixes
// and as many rules, each naming the prefix declared first.
std::string at_rules_sheet(int count) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>)";
  for (int a = 0; a < count; ++a) t += "@x;";
  return t + "</style><rect width=\"1\" height=\"1\"/></svg>";
}

std::string prefixes_sheet(int count) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>)";
  for (int p = 0; p < count; ++p) t += "@namespace p" + std::to_string(p) + " 'urn:p';";
  for (int r = 0; r < count; ++r) t += "p0|rect{fill:#c33}";
  return t + "</style><rect width=\"1\" height=\"1\"/></svg>";
}

const std::string& costly_sheet(std::int64_t kind) {
  static const std::string sheets[] = {
      substring_sheet(200, 100, 32'000, 1'000),
      substring_sheet(1'000, 2'000, 16'000, 1'000),
      not_list_sheet(200'000, 3'000),
      not_list_sheet(2'000, 30'000),  // the longest list that is matched
      namespaced_sheet(100, 20'000, 200'000),
      everywhere_sheet(1'000, 16'000),
      long_list_sheet(20'000, 20'000, 100),
      at_rules_sheet(1'000'000),
      prefixes_sheet(100'000),
  };
  return sheets[kind];
}

// The whole import on the reader thread as the benchmark's time, and the parser's part (where
// the sheet is matched) apart, in wall and processor time (on a busy machine the first counts
// others' work too); a refusal counts as done, with `refused` 1.
void BM_SvgImportCostlyStyleSheet(benchmark::State& state) {
  const std::string& file = costly_sheet(state.range(0));
  const auto options = SvgImportOptions::user_import();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            file.size());
  bool refused = false;
  double parse_seconds = 0.0;
  for (auto _ : state) {
    auto text = check_svg_text(bytes, options.max_bytes);
    if (!text) {
      state.SkipWithError(text.error().message.c_str());
      return;
    }
    auto result = import_svg_on_reader_thread(*text, options);
    refused = !result;
    if (refused) state.SetLabel(result.error().message);
    benchmark::DoNotOptimize(result);
  }
  // The parser alone, on the XML already read.
  auto text = check_svg_text(bytes, options.max_bytes);
  auto doc = read_xml(*text);
  if (!doc) {
    state.SkipWithError("the XML was not read");
    return;
  }
  timespec cpu_start{}, cpu_end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_start);
  const auto start = std::chrono::steady_clock::now();
  SvgParseOptions parse_options;
  parse_options.path_commands_max = options.max_segments;
  benchmark::DoNotOptimize(parse_svg_tree(*doc, parse_options));
  parse_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_end);
  state.counters["parse_cpu_s"] = static_cast<double>(cpu_end.tv_sec - cpu_start.tv_sec) +
                                  static_cast<double>(cpu_end.tv_nsec - cpu_start.tv_nsec) * 1e-9;
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["parse_s"] = parse_seconds;
}
BENCHMARK(BM_SvgImportCostlyStyleSheet)
    ->ArgName("sheet")
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SvgImportNearUserBudget(benchmark::State& state) {
  run_import(state, illustration(), SvgImportOptions::user_import());
}
BENCHMARK(BM_SvgImportNearUserBudget)->Unit(benchmark::kMillisecond);

void BM_SvgImportNearVerificationLimits(benchmark::State& state) {
  run_import(state, near_verification_limits(), SvgImportOptions::export_check());
}
BENCHMARK(BM_SvgImportNearVerificationLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
