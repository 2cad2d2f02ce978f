// The PNG sequence export. Workers claim frame positions with a compare-and-exchange, never
// more than a window ahead of the writer, and leave each encoded and re-decoded frame in a
// shared map; the job thread takes the results out in position order, writes each file, reads
// it back and only then moves it into place.
#include "export/sequence.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "archive/fs.hpp"
#include "archive/read.hpp"
#include "export/png.hpp"
#include "render.hpp"
#include "util/png.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// Names and counts

std::string sequence_file_name(std::string_view prefix, std::uint64_t number,
                               std::uint32_t digits) {
  const std::string digits_text = std::to_string(number);
  const std::size_t width = std::min(digits, sequence_max_digits);
  std::string name(prefix);
  if (digits_text.size() < width) name.append(width - digits_text.size(), '0');
  name += digits_text;
  name += ".png";
  return name;
}

std::string sequence_prefix(const fs::path& chosen) {
  const std::string name = file_name_text(chosen);  // empty for no name, "." and ".."
  if (name.empty()) return "frame";
  std::string stem = name.substr(0, std::min(name.rfind('.'), name.size()));
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  return stem.empty() ? "frame_" : stem;
}

std::uint32_t sequence_worker_count(std::uint32_t hardware_threads, std::uint32_t frames) {
  const std::uint32_t workers =
      hardware_threads < 2 ? 1 : std::min(hardware_threads - 1, sequence_max_workers);
  return std::min(workers, frames);
}

namespace {

// The characters a file name may not hold on the platform the files are most often taken to.
constexpr std::string_view forbidden_prefix_chars = "/:*?\"<>|";
constexpr auto window_wait = std::chrono::milliseconds(2);
constexpr auto result_wait = std::chrono::milliseconds(50);

// The workers

struct FrameResult {
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<IoError> error;
};

struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> next{0};
  std::atomic<std::uint32_t> window{0};
  std::mutex results_mutex;
  std::condition_variable results_changed;
  std::map<std::uint32_t, FrameResult> results;
  std::mutex notes_mutex;
  std::vector<std::string> notes;
};

FrameResult encode_frame(const core::Document& doc, render::RenderCache& cache,
                         const PngSequenceOptions& options, std::uint32_t position) {
  FrameResult out;
  try {
    const std::uint32_t frame = options.start + position;
    auto image = render_export_frame(doc, cache, frame, options.transparent, options.scale);
    if (!image) {
      out.error = image.error();
      return out;
    }
    auto png = encode_png(image->width, image->height, image->rgba, false);
    if (!png) {
      out.error = png.error();
      return out;
    }
    auto decoded = decode_png(*png, png_export_max_side);
    if (!decoded) {
      out.error = decoded.error();
      return out;
    }
    if (decoded->width != image->width || decoded->height != image->height ||
        decoded->rgba != image->rgba) {
      out.error = IoError::format("Verification failed for frame " +
                                  std::to_string(std::uint64_t{frame} + 1) +
                                  ": the encoded PNG differs from the render.");
      return out;
    }
    out.png = std::move(*png);
    out.width = image->width;
    out.height = image->height;
  } catch (const std::bad_alloc&) {
    const ExportSize size = export_frame_size(doc.stage, options.scale);
    out.error = frame_memory_error(size.width, size.height);
  } catch (...) {
    // An exception must not end the worker's thread (that would end the program): the export
    // ends with the text the job runner gives any exporter that failed this way.
    out.error = IoError::format(std::string(export_crash_text));
  }
  return out;
}

void run_worker(Shared& shared, const core::Document& doc, const PngSequenceOptions& options,
                std::uint32_t count) {
  render::RenderCache cache = render::new_render_cache();
  while (!shared.stop.load()) {
    std::uint32_t a = shared.next.load();
    if (a >= count) break;
    if (a >= shared.window.load()) {
      std::this_thread::sleep_for(window_wait);
      continue;
    }
    if (!shared.next.compare_exchange_weak(a, a + 1)) continue;
    FrameResult result = encode_frame(doc, cache, options, a);
    {
      std::lock_guard lock(shared.results_mutex);
      shared.results.insert_or_assign(a, std::move(result));
    }
    shared.results_changed.notify_all();
  }
  {
    std::lock_guard lock(shared.notes_mutex);
    shared.notes.insert(shared.notes.end(), cache.notes.begin(), cache.notes.end());
  }
  {
    std::lock_guard lock(
        shared.results_mutex);  // a waiter between its check and its wait sees the wake-up
  }
  shared.results_changed.notify_all();
}

// Stops the workers and waits for them, however the writer's loop was left.
struct WorkerScope {
  Shared& shared;
  std::vector<std::thread> threads;
  void end() {
    shared.stop.store(true);
    for (std::thread& t : threads) {
      if (t.joinable()) t.join();
    }
  }
  ~WorkerScope() { end(); }
};

}  // namespace

// The export

ExportResult export_png_sequence(const core::Document& doc, const PngSequenceOptions& options,
                                 ExportProgress& progress) {
  if (auto ok = check_export_range(doc.root.layers, options.start, options.end); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_export_scale(options.scale); !ok) return std::unexpected(ok.error());
  if (options.prefix.find_first_of(forbidden_prefix_chars) != std::string::npos) {
    return std::unexpected(
        IoError::format("The file name prefix contains characters Windows does not allow."));
  }
  if (auto ok = check_png_export_size(export_frame_size(doc.stage, options.scale)); !ok)
    return std::unexpected(ok.error());
  if (!options.folder.empty()) {
    std::error_code ec;
    fs::create_directories(options.folder, ec);
    if (ec) return std::unexpected(IoError::system(ec));
  }

  const std::uint32_t count = options.end - options.start;
  const std::uint32_t workers = sequence_worker_count(render::usable_cores(), count);
  Shared shared;
  shared.window.store(2 * workers);

  std::optional<IoError> first_error;
  std::uint32_t replaced = 0;
  ExportReport report;
  {
    WorkerScope scope{shared, {}};
    scope.threads.reserve(workers);
    for (std::uint32_t w = 0; w < workers; ++w) {
      try {
        scope.threads.emplace_back(run_worker, std::ref(shared), std::cref(doc), std::cref(options),
                                   count);
      } catch (const std::system_error& e) {
        // Fewer workers only make the export slower; with none it cannot go on.
        if (scope.threads.empty()) return std::unexpected(IoError::system(e.code()));
        break;
      }
    }

    for (std::uint32_t i = 0; i < count; ++i) {
      if (!progress.report(i, count)) {
        first_error = IoError::cancelled();
        break;
      }
      FrameResult result;
      {
        std::unique_lock lock(shared.results_mutex);
        auto found = shared.results.find(i);
        while (found == shared.results.end()) {
          shared.results_changed.wait_for(lock, result_wait);
          found = shared.results.find(i);
        }
        result = std::move(found->second);
        shared.results.erase(found);
      }
      if (result.error) {
        first_error = std::move(result.error);
        break;
      }

      const fs::path path =
          options.folder / sequence_file_name(options.prefix,
                                              std::uint64_t{options.first_number} + i,
                                              options.digits);
      std::error_code ec;
      if (fs::exists(fs::symlink_status(path, ec))) ++replaced;
      // Checked under the temporary name, so a file that did not come out right replaces nothing.
      const auto verify = [&](const fs::path& temp) -> std::expected<void, IoError> {
        auto written = read_whole_file_bytes(temp);
        if (!written) return std::unexpected(written.error());
        if (*written != result.png) {
          return std::unexpected(
              IoError::format("Verification failed for '" + display_text(path) +
                              "': the file on disk differs from what was written."));
        }
        return {};
      };
      if (auto ok = write_export_file(path, result.png, verify); !ok) {
        first_error = ok.error();
        break;
      }
      report.width = result.width;
      report.height = result.height;
      report.files.push_back(path);
      shared.window.fetch_add(1);
    }
    scope.end();
  }
  if (first_error) return std::unexpected(*first_error);

  (void)progress.report(count, count);
  if (replaced > 0) {
    report.notes.push_back(std::to_string(replaced) +
                           " existing file(s) with the same names were replaced.");
  }
  std::sort(shared.notes.begin(), shared.notes.end());
  shared.notes.erase(std::unique(shared.notes.begin(), shared.notes.end()), shared.notes.end());
  report.notes.insert(report.notes.end(), shared.notes.begin(), shared.notes.end());
  report.frames = count;
  report.verified = true;
  return report;
}

}  // namespace kinu::io
