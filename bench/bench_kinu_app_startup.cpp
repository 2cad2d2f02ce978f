// Start-up to the first frame: the empty studio with `--screenshot F --frames 1 --exit` beside a
// bare window of the same toolkit that draws one frame and saves the next, both run as child
// processes on the display this benchmark has, in the same run. The time to the first frame is
// when the child reports its screenshot saved; the process time includes its exit.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ChildTimes {
  double first_frame_s = 0;
  double process_s = 0;
};

bool have_display() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Runs `args` with its standard error on a pipe; the first frame is the "screenshot saved" line.
std::optional<ChildTimes> run_child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text = extra_env;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string text;
  std::optional<Clock::time_point> saved_at;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (!saved_at && text.find("screenshot saved") != std::string::npos) saved_at = Clock::now();
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = Clock::now();
  if (!saved_at || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ChildTimes{std::chrono::duration<double>(*saved_at - start).count(),
                    std::chrono::duration<double>(end - start).count()};
}

void BM_StartupEmptyStudioBesideBareWindow(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display: start-up needs a window");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kinu-bench-startup-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "data");
  const std::string shot = (dir / "shot.png").string();
  // Folders of its own: no stored layout, recovery copies or start screen choice of the user's.
  const std::vector<std::string> env = {"KINU_CONFIG_DIR=" + (dir / "config").string(),
                                        "KINU_DATA_DIR=" + (dir / "data").string()};
  double studio = 0, studio_process = 0, bare = 0, bare_process = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    auto b = run_child({KINU_BARE_WINDOW_PATH, shot}, env);
    auto s = run_child({KINU_STUDIO_PATH, "--screenshot", shot, "--frames", "1", "--exit"}, env);
    if (!b || !s) {
      state.SkipWithError("a child did not save its screenshot");
      break;
    }
    bare += b->first_frame_s;
    bare_process += b->process_s;
    studio += s->first_frame_s;
    studio_process += s->process_s;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  state.counters["studio_first_frame_s"] = studio / static_cast<double>(runs);
  state.counters["bare_first_frame_s"] = bare / static_cast<double>(runs);
  state.counters["ratio"] = studio / bare;
  state.counters["studio_process_s"] = studio_process / static_cast<double>(runs);
  state.counters["bare_process_s"] = bare_process / static_cast<double>(runs);
}
BENCHMARK(BM_StartupEmptyStudioBesideBareWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
