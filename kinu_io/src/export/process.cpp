// Child processes over posix_spawn with pipes made close-on-exec, so that only the three
// streams reach the child.
#include "export/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "text.hpp"

extern char** environ;

namespace kinu::io {
namespace {

constexpr std::size_t reader_buffer_bytes = 65'536;
constexpr int first_inherited_fd = 3;
constexpr int signal_exit_base = 128;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::expected<Pipe, IoError> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads the descriptor to its end; a read error ends it too.
void read_all(UniqueFd fd, std::string& into) {
  std::vector<char> buffer(reader_buffer_bytes);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    into.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// posix_spawn's attributes and file actions, released with their holder.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool ready = false;
  SpawnSetup() {
    ready = posix_spawn_file_actions_init(&actions) == 0;
    if (ready && posix_spawnattr_init(&attr) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      ready = false;
    }
  }
  ~SpawnSetup() {
    if (!ready) return;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::expected<ChildProcess, IoError> ChildProcess::start(const std::filesystem::path& program,
                                                         const std::vector<std::string>& args,
                                                         ChildStream in, ChildStream out,
                                                         ChildStream err) {
  SpawnSetup setup;
  if (!setup.ready) return std::unexpected(os_error(ENOMEM));
  auto state = std::make_unique<State>();

  Pipe in_pipe, out_pipe, err_pipe;
  int status = 0;
  auto connect = [&](ChildStream stream, int child_fd, Pipe& pipe,
                     bool child_reads) -> std::expected<void, IoError> {
    if (stream == ChildStream::Null) {
      status = posix_spawn_file_actions_addopen(&setup.actions, child_fd, "/dev/null",
                                                child_reads ? O_RDONLY : O_WRONLY, 0);
      if (status != 0) return std::unexpected(os_error(status));
      return {};
    }
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    pipe = std::move(*made);
    // dup2 clears close-on-exec on the child's copy only.
    status = posix_spawn_file_actions_adddup2(
        &setup.actions, child_reads ? pipe.read.get() : pipe.write.get(), child_fd);
    if (status != 0) return std::unexpected(os_error(status));
    return {};
  };
  if (auto ok = connect(in, STDIN_FILENO, in_pipe, true); !ok) return std::unexpected(ok.error());
  if (auto ok = connect(out, STDOUT_FILENO, out_pipe, false); !ok)
    return std::unexpected(ok.error());
  if (auto ok = connect(err, STDERR_FILENO, err_pipe, false); !ok)
    return std::unexpected(ok.error());
  // Descriptors opened without close-on-exec by anyone in this process stay out of the child.
  if ((status = posix_spawn_file_actions_addclosefrom_np(&setup.actions, first_inherited_fd)) != 0)
    return std::unexpected(os_error(status));

  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text;
  argv_text.reserve(args.size() + 1);
  argv_text.push_back(program.native());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  status = ::posix_spawn(&state->pid, program.c_str(), &setup.actions, &setup.attr, argv.data(),
                         environ);
  if (status != 0) return std::unexpected(os_error(status));

  // The parent keeps only its own ends.
  state->input = std::move(in_pipe.write);
  out_pipe.write.reset();
  err_pipe.write.reset();
  ChildProcess child(std::move(state));
  try {
    if (out == ChildStream::Collect) {
      child.state_->out_reader =
          std::thread(read_all, std::move(out_pipe.read), std::ref(child.state_->out_text));
    }
    if (err == ChildStream::Collect) {
      child.state_->err_reader =
          std::thread(read_all, std::move(err_pipe.read), std::ref(child.state_->err_text));
    }
  } catch (const std::system_error& e) {
    return std::unexpected(
        IoError::system(e.code()));  // the child is ended and waited for on the way
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : state_(std::move(other.state_)) {}

ChildProcess::~ChildProcess() {
  if (!state_) return;
  if (!state_->waited) {
    close_input();
    kill();
    (void)wait();
  }
  join_readers();
}

std::expected<void, std::error_code> ChildProcess::write_input(
    std::span<const std::uint8_t> bytes) {
  if (!state_->input) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  // A write to a pipe nobody reads raises SIGPIPE on this thread: keep it blocked for the write
  // and take back the one that fired, so the process never sees it.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  int failure = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(state_->input.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (failure == EPIPE && !sigismember(&previous, SIGPIPE)) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {}
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failure != 0) return std::unexpected(std::error_code(failure, std::generic_category()));
  return {};
}

void ChildProcess::close_input() { state_->input.reset(); }

void ChildProcess::kill() {
  if (state_->pid > 0 && !state_->waited) ::kill(state_->pid, SIGKILL);
}

std::expected<int, IoError> ChildProcess::wait() {
  if (state_->waited) return std::unexpected(os_error(ECHILD));
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(state_->pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(os_error(errno));
  state_->waited = true;
  join_readers();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return signal_exit_base + WTERMSIG(status);
  return signal_exit_base;
}

void ChildProcess::join_readers() {
  if (state_->out_reader.joinable()) state_->out_reader.join();
  if (state_->err_reader.joinable()) state_->err_reader.join();
}

std::string child_text(std::string_view bytes) {
  const std::string text = core::lossy_utf8(bytes);
  return std::string(core::trim_white_space(text));
}

}  // namespace kinu::io
