// Throughput of the JSON layer on a document-like text of about 100 MB, beside a plain
// byte copy of the same text as the limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "json.hpp"

namespace {

using kinu::core::json::Kind;
using kinu::core::json::Reader;
using kinu::core::json::Value;
using kinu::core::json::Writer;

constexpr std::size_t target_bytes = 100u << 20;

struct Node {
  double x, y, hx, hy;
  float w;
};

// The shape of a large document.json: layers of keyframes of brush-stroke paths, each with
// its contour nodes and the pen samples it was drawn from.
void write_document(Writer& w, const std::vector<Node>& nodes, std::size_t paths) {
  w.begin_object();
  w.key("schema");
  w.unsigned_integer(1);
  w.key("name");
  w.string("Benchmark \"document\"");
  w.key("next_id");
  w.unsigned_integer(paths * 2 + 10);
  w.key("stage");
  w.begin_object();
  w.key("width");
  w.unsigned_integer(1920);
  w.key("height");
  w.unsigned_integer(1080);
  w.key("background");
  w.string("#ffffff");
  w.key("fps");
  w.begin_object();
  w.key("num");
  w.unsigned_integer(24);
  w.key("den");
  w.unsigned_integer(1);
  w.end_object();
  w.end_object();
  w.key("root");
  w.begin_object();
  w.key("layers");
  w.begin_array();
  constexpr std::size_t paths_per_key = 20;
  constexpr std::size_t keys_per_layer = 50;
  std::size_t id = 1;
  for (std::size_t made = 0; made < paths;) {
    w.begin_object();
    w.key("id");
    w.unsigned_integer(id++);
    w.key("name");
    w.string("Layer");
    w.key("kind");
    w.string("normal");
    w.key("visible");
    w.boolean(true);
    w.key("color");
    w.string("#4f80ff");
    w.key("keys");
    w.begin_object();
    for (std::size_t k = 0; k < keys_per_layer && made < paths; ++k) {
      w.key(std::to_string(k * 3));
      w.begin_object();
      w.key("elements");
      w.begin_array();
      for (std::size_t p = 0; p < paths_per_key && made < paths; ++p, ++made) {
        w.begin_object();
        w.key("type");
        w.string("path");
        w.key("id");
        w.unsigned_integer(id++);
        w.key("contours");
        w.begin_array();
        w.begin_object();
        w.key("nodes");
        w.begin_array();
        for (std::size_t n = 0; n < nodes.size(); ++n) {
          const Node& node = nodes[(n + made) % nodes.size()];
          w.begin_object();
          w.key("id");
          w.unsigned_integer(n);
          w.key("p");
          w.begin_array();
          w.f64(node.x);
          w.f64(node.y);
          w.end_array();
          w.key("hi");
          w.begin_array();
          w.f64(node.hx);
          w.f64(node.hy);
          w.end_array();
          w.key("w");
          w.f32(node.w);
          w.end_object();
        }
        w.end_array();
        w.key("closed");
        w.boolean(true);
        w.end_object();
        w.end_array();
        w.key("fill");
        w.begin_object();
        w.key("kind");
        w.string("solid");
        w.key("color");
        w.string("#ff800080");
        w.end_object();
        w.key("fill_rule");
        w.string("non_zero");
        w.key("samples");
        w.begin_array();
        for (std::size_t n = 0; n < nodes.size(); ++n) {
          const Node& node = nodes[(n * 7 + made) % nodes.size()];
          w.begin_array();
          w.f64(node.x);
          w.f64(node.y);
          w.f32(node.w);
          w.f32(0.0f);
          w.f32(0.0f);
          w.f64(static_cast<double>(n) * 16.6667);
          w.end_array();
        }
        w.end_array();
        w.end_object();
      }
      w.end_array();
      w.end_object();
    }
    w.end_object();
    w.key("length");
    w.unsigned_integer(keys_per_layer * 3);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  w.key("symbols");
  w.begin_object();
  w.end_object();
  w.key("assets");
  w.begin_object();
  w.end_object();
  w.end_object();
}

std::vector<Node> make_nodes() {
  std::vector<Node> nodes;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int i = 0; i < 40; ++i) {
    nodes.push_back({next() * 1920.0, next() * 1080.0, next() * 20.0 - 10.0, next() * 20.0 - 10.0,
                     static_cast<float>(0.5 + next())});
  }
  return nodes;
}

struct Fixture {
  std::vector<Node> nodes = make_nodes();
  std::size_t paths = 0;
  std::string text;
  Value tree;

  Fixture() {
    std::string probe;
    Writer w(probe);
    write_document(w, nodes, 100);
    paths = 100 * target_bytes / probe.size();
    text.reserve(target_bytes + (1u << 20));
    Writer full(text);
    write_document(full, nodes, paths);
    tree = *kinu::core::json::parse(text);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ByteCopy(benchmark::State& state) {
  const std::string& text = fixture().text;
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseTree(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto v = kinu::core::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Reads every key and scalar in text order, as a record reader does, without a tree.
void BM_PullRead(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    Reader r(text);
    std::size_t scalars = 0;
    std::string_view key;
    auto value_head = [&] {
      const Kind kind = *r.peek();
      if (kind == Kind::object) {
        (void)r.begin_object();
      } else if (kind == Kind::array) {
        (void)r.begin_array();
      } else {
        benchmark::DoNotOptimize(r.read_scalar());
        ++scalars;
      }
    };
    value_head();
    while (r.depth() > 0) {
      const bool more = r.inside_object() ? *r.next_key(key) : *r.next_element();
      if (more) value_head();
    }
    benchmark::DoNotOptimize(scalars);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PullSkip(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    Reader r(text);
    auto ok = r.skip_value();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteTree(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out;
  out.reserve(f.text.size());
  for (auto _ : state) {
    out.clear();
    Writer w(out);
    w.value(f.tree);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// Writes straight from records, as the document and snapshot writers do.
void BM_WriteRecords(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out;
  out.reserve(f.text.size());
  for (auto _ : state) {
    out.clear();
    Writer w(out);
    write_document(w, f.nodes, f.paths);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

BENCHMARK(BM_ByteCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

}  // namespace
