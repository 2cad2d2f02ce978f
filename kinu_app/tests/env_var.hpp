// An environment variable set (or unset) for the length of a test and restored afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace kinu::app::testing
