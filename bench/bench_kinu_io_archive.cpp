// Saving and opening a project of 80 MB of media and 120,000 elements (about 20 MB of document
// text), beside raw libzip with SHA-256 over the same bytes: the cost of verification, manifests
// and safe replacement. The raw read comes twice: through one reused buffer, and keeping every
// entry as an opening must.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/open.hpp"
#include "archive/save.hpp"
#include "codec/document.hpp"
#include "util/util.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kinu;

// The sizes are fixed so that runs compare: 120,000 elements at 600 per key make 200 keys, and the
// 16 media files hold exactly 80,000,000 bytes.
constexpr std::size_t media_files = 16;
constexpr std::size_t media_file_bytes = 5 * 1000 * 1000;  // 16 × 5 MB = 80 MB
constexpr std::uint64_t element_count = 120'000;
constexpr std::uint64_t elements_per_key = 600;

// Repeatable filler with no pattern for a compressor to use. The odd multiplier gives each seed a
// different start: seed 0 starts at x = 1 and its first byte is 60. The top byte of the state is
// taken because the low bits of such a generator repeat after short cycles.
core::Bytes noise(std::size_t n, std::uint32_t seed) {
  core::Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

// Ids come from one running counter, so none repeats: the layer has 1, the elements 10 to 120,009,
// the assets 120,010 to 120,025, and next_id ends at 120,026, above everything in use.
core::Document big_project() {
  using namespace core;
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  auto layer = std::make_shared<Layer>(
      Layer::create(LayerId{1}, "Ink", LayerKind::Normal, {0, 0, 0, 255}, 200));
  layer->keys.clear();
  std::uint64_t next = 10;
  // One key per frame, 0 to 199, which fills the 200 given to the layer above.
  for (std::uint64_t k = 0; k < element_count / elements_per_key; ++k) {
    auto key = std::make_shared<Keyframe>();
    for (std::uint64_t i = 0; i < elements_per_key; ++i) {
      VectorPath p;
      p.id = ElementId{next++};
      Contour c;
      c.closed = true;
      const double x = static_cast<double>(i);
      // A small triangle moved right by the element's index: i = 5 gives (5, 0), (15, 5), (5, 10).
      // Each key repeats the same 600 positions; only the ids differ.
      c.nodes = {PathNode{0, {x, 0}, {}, {}, 1}, PathNode{1, {x + 10, 5}, {}, {}, 1},
                 PathNode{2, {x, 10}, {}, {}, 1}};
      p.contours = {c};
      p.fill = Paint{Paint::Solid{{10, 20, 30, 255}}};
      key->elements.push_back(std::make_shared<Element>(Element{std::move(p)}));
    }
    layer->keys[static_cast<std::uint32_t>(k)] = key;
  }
  // Assigned rather than appended, so this is the sole layer whatever the new document started
  // with.
  doc.root.layers = {layer};
  for (std::size_t m = 0; m < media_files; ++m) {
    auto asset = std::make_shared<Asset>();
    asset->id = AssetId{next++};
    asset->name = "clip " + std::to_string(m);
    asset->ext = "png";
    asset->content =
        std::make_shared<Bytes>(noise(media_file_bytes, static_cast<std::uint32_t>(m)));
    // Taken from the finished content, so it must follow the line that fills it; raw_write also
    // names its archive entries by this digest.
    asset->sha256 = io::sha256_hex(*asset->content);
    asset->kind.type = AssetKind::Bitmap{64, 64};
    doc.assets.emplace(asset->id, asset);
  }
  doc.next_id = next;
  return doc;
}

// Built on the first call and shared by every benchmark in the process, so all of them handle the
// same bytes.
const core::Document& project() {
  static const core::Document doc = big_project();
  return doc;
}

// Document text plus media, without the archive's own headers or any gain from compression, so
// that all the rates share one base. Each call writes the whole text again, which is why callers
// ask only after their timed loop.
std::int64_t project_bytes() {
  std::string json;
  io::write_document_json(project(), json);
  return static_cast<std::int64_t>(json.size() + media_files * media_file_bytes);
}

// A scratch folder removed when the program ends.
struct BenchDir {
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path path = fs::temp_directory_path() / ("kinu-bench-archive-" + std::to_string(::getpid()));
  BenchDir() { fs::create_directories(path); }
  ~BenchDir() {
    // With an error code, a failed removal is ignored instead of throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& bench_dir() {
  static const BenchDir dir;
  return dir.path;
}

void BM_SaveProject(benchmark::State& state) {
  const fs::path target = bench_dir() / "bench.kinu";
  (void)project();  // built before the clock runs: a single timed iteration must not include it
  // Every pass saves to the same path, so from the second one on there is an existing file to
  // replace.
  for (auto _ : state) {
    auto report = io::save_project(project(), target, false, std::nullopt);
    if (!report) state.SkipWithError(report.error().message.c_str());
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
// Wall time, because waiting for the disk does not show in processor time.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenProject(benchmark::State& state) {
  const fs::path target = bench_dir() / "open.kinu";
  // The library may call this function several times while it settles the iteration count; the
  // file is saved only when absent, and outside the clock.
  if (!fs::exists(target)) (void)io::save_project(project(), target, false, std::nullopt);
  for (auto _ : state) {
    auto loaded = io::open_project(target);
    if (!loaded) state.SkipWithError(loaded.error().message.c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw path: the same entries through libzip's own file writer, a SHA-256 of each, and a
// read of every entry with its digest again.
void digest(const std::uint8_t* data, std::size_t n, unsigned char* out) {
  unsigned int len = 0;
  // `out` needs room for 32 bytes, the length of a SHA-256 digest.
  EVP_Digest(data, n, out, &len, EVP_sha256(), nullptr);
}

bool raw_write(const fs::path& target, const std::string& json, bool sync) {
  unsigned char md[32];
  int err = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) return false;
  digest(reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), md);
  // The final 0 of the source leaves the buffer with the caller: libzip neither copies nor frees
  // it, so the text and the asset contents must live until zip_close, which does the actual
  // reading, compressing and writing.
  zip_int64_t i =
      zip_file_add(za, "document.json", zip_source_buffer(za, json.data(), json.size(), 0), 0);
  zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
  for (const auto& [id, asset] : project().assets) {
    digest(asset->content->data(), asset->content->size(), md);
    const std::string name = "assets/" + asset->sha256 + ".png";
    i = zip_file_add(za, name.c_str(),
                     zip_source_buffer(za, asset->content->data(), asset->content->size(), 0), 0);
    // Media is stored as it is; only the document text pays for deflate.
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  if (zip_close(za) != 0) return false;
  if (sync) {
    // The archive is already closed here, so the file is opened again just to sync it.
    const int fd = ::open(target.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

bool raw_read(const fs::path& target, std::vector<std::uint8_t>& buffer) {
  unsigned char md[32];
  int err = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &err);
  if (za == nullptr) return false;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // Shrinking keeps the capacity, so once the buffer has held the largest entry, later entries
    // and passes allocate nothing.
    buffer.resize(st.size);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, buffer.data(), buffer.size());
    zip_fclose(f);
    digest(buffer.data(), buffer.size(), md);
  }
  // Closes the archive without writing, as nothing was changed.
  zip_discard(za);
  return true;
}

// The same read as an opening must keep what it reads: each entry into a new buffer, all held
// to the end of the pass, so every byte lands in fresh memory.
bool raw_read_kept(const fs::path& target) {
  unsigned char md[32];
  int err = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &err);
  if (za == nullptr) return false;
  std::vector<std::vector<std::uint8_t>> kept;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // The reference is used only within this turn, since the next emplace_back may move the
    // vectors.
    std::vector<std::uint8_t>& buffer = kept.emplace_back(st.size);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, buffer.data(), buffer.size());
    zip_fclose(f);
    digest(buffer.data(), buffer.size(), md);
  }
  zip_discard(za);
  benchmark::DoNotOptimize(kept);
  return true;
}

std::string document_text() {
  std::string json;
  io::write_document_json(project(), json);
  return json;
}

void BM_RawZipWrite(benchmark::State& state) {
  const std::string json = document_text();
  for (auto _ : state) {
    if (!raw_write(bench_dir() / "raw.zip", json, false)) state.SkipWithError("raw write");
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
BENCHMARK(BM_RawZipWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawZipRead(benchmark::State& state) {
  const fs::path target = bench_dir() / "raw-read.zip";
  // Shared with BM_RawZipReadKept: whichever runs first writes the file.
  if (!fs::exists(target)) raw_write(target, document_text(), false);
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    if (!raw_read(target, buffer)) state.SkipWithError("raw read");
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
BENCHMARK(BM_RawZipRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawZipReadKept(benchmark::State& state) {
  const fs::path target = bench_dir() / "raw-read.zip";
  if (!fs::exists(target)) raw_write(target, document_text(), false);
  for (auto _ : state) {
    if (!raw_read_kept(target)) state.SkipWithError("raw read kept");
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
BENCHMARK(BM_RawZipReadKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a verified save cannot avoid: write, sync, read every byte back with its digest.
void BM_RawZipWriteSyncReadBack(benchmark::State& state) {
  const std::string json = document_text();
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    // The read is tried only if the write succeeded. Both halves are timed, but the bytes are
    // counted once, so the rate compares directly with BM_SaveProject.
    if (!raw_write(bench_dir() / "raw-sync.zip", json, true) ||
        !raw_read(bench_dir() / "raw-sync.zip", buffer)) {
      state.SkipWithError("raw write and read back");
    }
  }
  state.SetBytesProcessed(state.iterations() * project_bytes());
}
BENCHMARK(BM_RawZipWriteSyncReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
