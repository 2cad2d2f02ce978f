// .kinu archives through the whole opening: ZIP, manifest, document, media, tiles and checks.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/open.hpp"
#include "harness.hpp"

namespace kinu::fuzz {

namespace {

// One file per process, rewritten for each input: the reader wants a file.
const std::string& input_path() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/kinu-fuzz-archive-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) finding("no temporary file for the archive");
    close(fd);
    return name;
  }();
  return path;
}

struct RemoveAtExit {
  ~RemoveAtExit() { std::remove(input_path().c_str()); }
} remove_at_exit;

}  // namespace

void fuzz_one(std::span<const std::uint8_t> input) {
  std::FILE* file = std::fopen(input_path().c_str(), "wb");
  if (!file) finding("the archive's temporary file cannot be written");
  if (!input.empty() && std::fwrite(input.data(), 1, input.size(), file) != input.size()) {
    finding("the archive's temporary file cannot be written");
  }
  std::fclose(file);
  static_cast<void>(io::open_project(input_path()));
}

}  // namespace kinu::fuzz
