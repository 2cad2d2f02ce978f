// An environment variable set (or unset) for the length of a test and restored afterwards, and
// a fresh preferences folder named by KINU_CONFIG_DIR for the same length.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace kinu::app::testing {

class EnvVar {
 public:
  // A null `value` unsets the variable.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An empty folder under the temporary folder, named by `tag` and the process, that KINU_CONFIG_DIR
// points at until it is removed with this.
class TempConfigDir {
 public:
  explicit TempConfigDir(const std::string& tag)
      : path_(fresh(tag)), env_("KINU_CONFIG_DIR", path_.c_str()) {}
  ~TempConfigDir() { std::filesystem::remove_all(path_); }
  TempConfigDir(const TempConfigDir&) = delete;
  TempConfigDir& operator=(const TempConfigDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path fresh(const std::string& tag) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kinu-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::filesystem::path path_;
  EnvVar env_;
};

}  // namespace kinu::app::testing
