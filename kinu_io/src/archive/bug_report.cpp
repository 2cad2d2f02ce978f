// Writing the bug-report archive.
#include "archive/bug_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "archive/fs.hpp"
#include "archive/read.hpp"
#include "archive/zip.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::io {
namespace fs = std::filesystem;

const std::string_view bug_report_readme =
    "Velmora Zizuvora bug report\n"
    "\n"
    "recordings/*.jsonl  one JSON event per line (see Help > Diagnostics).\n"
    "environment.json    build, displays and settings at export time.\n"
    "project.kinu        the open project, only if you chose to include it.\n"
    "screenshot.png      the window, only if you chose to include it.\n"
    "\n"
    "Replay the commands of a recording:  kinu replay recordings/<file>.jsonl\n";

namespace {

std::expected<void, IoError> write_archive(int fd, const std::vector<fs::path>& recordings,
                                           const core::json::Value& environment,
                                           const std::vector<BugReportExtra>& extras) {
  auto writer = ZipWriter::create(fd);
  if (!writer) return std::unexpected(writer.error().to_io_error());
  // libzip reads every entry's bytes only when the archive is finished: they live until then.
  std::string env_text;
  env_text.reserve(128);
  env_text = core::json::write(environment, core::json::indented);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recorded;
  for (const fs::path& path : recordings) {
    if (!path.has_filename()) continue;
    const std::string name = path.filename().string();
    if (!core::valid_utf8(name)) continue;
    auto bytes = read_whole_file_bytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    recorded.emplace_back("recordings/" + name, std::move(*bytes));
  }
  auto add = [&](std::string_view name,
                 std::span<const std::uint8_t> bytes) -> std::expected<void, IoError> {
    if (auto added = writer->add(name, bytes, true); !added)
      return std::unexpected(added.error().to_io_error());
    return {};
  };
  if (auto r = add("README.txt", bytes_of(bug_report_readme)); !r) return r;
  if (auto r = add("environment.json", bytes_of(env_text)); !r) return r;
  for (const auto& [name, bytes] : recorded) {
    if (auto r = add(name, bytes); !r) return r;
  }
  for (const BugReportExtra& extra : extras) {
    if (auto r = add(extra.name, extra.bytes); !r) return r;
  }
  if (auto finished = writer->finish(); !finished)
    return std::unexpected(finished.error().to_io_error());
  return sync_fd(fd);
}

}  // namespace

fs::path bug_report_temp_path(const fs::path& destination) {
  fs::path temp = destination;
  temp.replace_extension("zip.part");
  return temp;
}

// Not through write_file_atomically, which takes the file's bytes whole: the zip library writes
// the archive into an open file itself, and a copy of it in memory would only double the size of
// the recordings held. It keeps that writer's steps: a temporary name beside the destination,
// synced, then moved in one rename, and nothing left behind on failure.
std::expected<void, IoError> bug_report_zip(const fs::path& destination,
                                            const std::vector<fs::path>& recordings,
                                            const core::json::Value& environment,
                                            const std::vector<BugReportExtra>& extras) {
  const fs::path temp = bug_report_temp_path(destination);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return std::unexpected(os_error(errno));
  auto written = write_archive(fd.get(), recordings, environment, extras);
  if (written) written = fd.close();
  if (written) {
    std::error_code ec;
    fs::rename(temp, destination, ec);
    if (ec) written = std::unexpected(IoError::system(ec));
  }
  if (!written) {
    // A failed report leaves nothing behind; the destination was never touched.
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
  return written;
}

}  // namespace kinu::io
