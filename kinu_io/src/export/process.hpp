// Child processes for the video tools: started directly from a program path and a fixed
// argument list (never through a shell), with our own pipes for standard input and for the
// output we collect, everything else on the null device.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/fs.hpp"
#include "util/util.hpp"

namespace kinu::io {

// What a child's standard stream is connected to.
enum class ChildStream : std::uint8_t {
  Null,     // the null device
  Pipe,     // standard input only: a pipe the caller writes to
  Collect,  // standard output or error: read to the end on a thread of its own, so that a child
            // writing much can never block on a full pipe while the caller blocks on it
};

class ChildProcess {
 public:
  // Starts `program` with argv[0] = the program path and then `args`. The child gets the default
  // signal handling and an empty signal mask, and no descriptor of ours but its three streams.
  // Fails with the system's error when the program cannot be started.
  static std::expected<ChildProcess, IoError> start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& args,
                                                    ChildStream in, ChildStream out,
                                                    ChildStream err);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is ended forcibly and waited for.
  ~ChildProcess();

  // Writes all bytes to standard input; the system's error (a broken pipe once the child stopped
  // reading) without the signal that error would otherwise raise.
  std::expected<void, std::error_code> write_input(std::span<const std::uint8_t> bytes);
  // Ends the input stream.
  void close_input();
  // Ends the child forcibly.
  void kill();
  // Waits for the child to end and for its collected streams to close: the exit code, or 128 +
  // the signal that ended it. Fails only when the system cannot wait for it.
  std::expected<int, IoError> wait();

  // After `wait`, what the child wrote to its collected streams.
  const std::string& output() const { return state_->out_text; }
  const std::string& errors() const { return state_->err_text; }

 private:
  struct State {
    pid_t pid = -1;
    bool waited = false;
    UniqueFd input;
    std::string out_text;
    std::string err_text;
    std::thread out_reader;
    std::thread err_reader;
  };
  explicit ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
  void join_readers();

  std::unique_ptr<State> state_;
};

// The child's text as messages quote it: invalid UTF-8 replaced, white space trimmed at both ends.
std::string child_text(std::string_view bytes);

}  // namespace kinu::io
