// The studio as a user runs it, in its window, as child processes on the display this benchmark
// has. Start-up to the first frame: the studio with `--screenshot F --frames 1 --exit`, empty (on
// a new account's first start, with fresh settings and per-user folders, and on a repeat start)
// or with a project of large bitmaps named on the command line, beside a bare window of the same
// toolkit that draws one frame and saves the next, in the same run; the time to the first frame
// is when the child reports its screenshot saved, the process time includes its exit. Its own
// loop: a GUI script's brush drag of one sample a frame on the 1,000-shape document, and playback
// of the heavy tween document with and without the stage rendered ahead, beside the library's own
// render of its frames, timed by the diagnostics recording's pointer and place events. At
// rest: the processor time of the studio idle on the 10,000-shape document, from its process.
// A start on a full window-state file of headings whose kind a NUL ends.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "archive/open.hpp"
#include "canvas/stage_ahead.hpp"
#include "json.hpp"
#include "kinu_app_bench_playback.hpp"
#include "kinu_app_bench_shapes.hpp"
#include "kinu_core_bench_tweens.hpp"
#include "archive/save.hpp"
#include "command.hpp"
#include "import/asset.hpp"
#include "util/png.hpp"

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

// Runs `args` with its standard error on a pipe; the first frame is the "screenshot saved" line,
// which a run asked for a `screenshot` must print. None when it did not or the child failed.
std::optional<ChildTimes> run_child(const std::vector<std::string>& args,
                                    const std::vector<std::string>& extra_env,
                                    bool screenshot = true) {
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
  if ((screenshot && !saved_at) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return ChildTimes{std::chrono::duration<double>(saved_at.value_or(end) - start).count(),
                    std::chrono::duration<double>(end - start).count()};
}

// The settings and data folders `dir`/config and `dir`/data, made if missing, and the
// environment that gives them to a child: no stored layout, recovery copies or start screen choice
// of the user's.
std::vector<std::string> own_folders_env(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "data");
  return {"KINU_CONFIG_DIR=" + (dir / "config").string(),
          "KINU_DATA_DIR=" + (dir / "data").string()};
}

// As own_folders_env with both folders emptied first: a child started with it starts as on a new
// user's first run.
std::vector<std::string> fresh_folders_env(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir / "config");
  std::filesystem::remove_all(dir / "data");
  return own_folders_env(dir);
}

// The per-user folders of an account under `dir`: a home, and the settings, cache, data, state and
// runtime folders the toolkit and the system's libraries use, made if missing, with the studio's
// own folders of own_folders_env; the environment that gives them to a child. With `fresh` every
// one is emptied first: a child then starts as on a new account's first run, and pays the
// system's first-run costs too (the GL driver's shader cache under the cache folder among them).
std::vector<std::string> account_folders_env(const std::filesystem::path& dir, bool fresh) {
  namespace fs = std::filesystem;
  struct Folder {
    const char* variable;
    const char* name;
  };
  static constexpr Folder folders[] = {{"HOME", "home"},
                                       {"XDG_CONFIG_HOME", "xdg-config"},
                                       {"XDG_CACHE_HOME", "xdg-cache"},
                                       {"XDG_DATA_HOME", "xdg-data"},
                                       {"XDG_STATE_HOME", "xdg-state"},
                                       {"XDG_RUNTIME_DIR", "xdg-runtime"}};
  std::vector<std::string> env = fresh ? fresh_folders_env(dir) : own_folders_env(dir);
  for (const Folder& f : folders) {
    const fs::path folder = dir / f.name;
    if (fresh) fs::remove_all(folder);
    fs::create_directories(folder);
    env.push_back(std::string(f.variable) + "=" + folder.string());
  }
  // The runtime folder is the user's alone, as the system makes it.
  fs::permissions(dir / "xdg-runtime", fs::perms::owner_all, fs::perm_options::replace);
  return env;
}

// One run of the bare window and one of the studio (`studio_args` after its screenshot's), each
// saving `shot`; none when either did not.
struct StartupRuns {
  ChildTimes bare;
  ChildTimes studio;
};
std::optional<StartupRuns> bare_and_studio(const std::string& shot,
                                           const std::vector<std::string>& bare_env,
                                           const std::vector<std::string>& studio_env,
                                           const std::vector<std::string>& studio_args = {}) {
  auto bare = run_child({KINU_BARE_WINDOW_PATH, shot}, bare_env);
  std::vector<std::string> args{KINU_STUDIO_PATH, "--screenshot", shot, "--frames", "1", "--exit"};
  args.insert(args.end(), studio_args.begin(), studio_args.end());
  auto studio = run_child(args, studio_env);
  if (!bare || !studio) return std::nullopt;
  return StartupRuns{*bare, *studio};
}

// The empty studio beside the bare window, whose settings and per-user folders are fresh at every
// run. A first start (`repeat` false) has fresh ones at every run as well; a repeat start keeps
// the folders of one untimed run before the timed ones, so that each starts with what the last
// left.
void empty_studio_beside_bare_window(benchmark::State& state, bool repeat) {
  if (!have_display()) {
    state.SkipWithError("no display: start-up needs a window");
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kinu-bench-startup-" + std::to_string(getpid()));
  const std::filesystem::path bare_dir = dir / "bare", studio_dir = dir / "studio";
  const std::string shot = (dir / "shot.png").string();
  if (repeat && !bare_and_studio(shot, account_folders_env(bare_dir, true),
                                 account_folders_env(studio_dir, true))) {
    std::filesystem::remove_all(dir);
    state.SkipWithError("a child did not save its screenshot");
    return;
  }
  double studio = 0, studio_process = 0, bare = 0, bare_process = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto studio_env = account_folders_env(studio_dir, !repeat);
    const auto run = bare_and_studio(shot, account_folders_env(bare_dir, true), studio_env);
    if (!run) {
      state.SkipWithError("a child did not save its screenshot");
      break;
    }
    bare += run->bare.first_frame_s;
    bare_process += run->bare.process_s;
    studio += run->studio.first_frame_s;
    studio_process += run->studio.process_s;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  state.counters["studio_first_frame_s"] = studio / static_cast<double>(runs);
  state.counters["bare_first_frame_s"] = bare / static_cast<double>(runs);
  state.counters["ratio"] = studio / bare;
  state.counters["studio_process_s"] = studio_process / static_cast<double>(runs);
  state.counters["bare_process_s"] = bare_process / static_cast<double>(runs);
  if (double load[1]; getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}

void BM_StartupEmptyStudioFirstStartBesideBareWindow(benchmark::State& state) {
  empty_studio_beside_bare_window(state, false);
}
BENCHMARK(BM_StartupEmptyStudioFirstStartBesideBareWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_StartupEmptyStudioRepeatStartBesideBareWindow(benchmark::State& state) {
  empty_studio_beside_bare_window(state, true);
}
BENCHMARK(BM_StartupEmptyStudioRepeatStartBesideBareWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The studio started on a window-state file as large as it reads, of nothing but headings whose
// kind a NUL ends ("[Window\0n][n]", window entries to the toolkit) after the kept geometry,
// with fresh settings otherwise at every run; beside it the written state's size, which the next
// start must be able to read.
void BM_StartupOnAFullStateFileOfNulEndedKinds(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display: start-up needs a window");
    return;
  }
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kinu-bench-nul-state-" + std::to_string(getpid()));
  const std::string shot = (dir / "shot.png").string();
  constexpr std::size_t read_limit = 1 << 20;  // the toolkit's reading limit of the file
  std::string text = "[KinuWindow][Main]\nPos=100,80\nSize=1200,800\nMaximized=0\n";
  for (std::size_t n = 0; text.size() < read_limit - 64; ++n) {
    const std::string number = std::to_string(n);
    text += "[Window" + std::string(1, '\0') + number + "][" + number + "]\n";
  }
  double first_frame = 0, process = 0;
  std::uintmax_t written = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto env = fresh_folders_env(dir);
    std::ofstream(dir / "config" / "window_state.ron", std::ios::binary) << text;
    const auto run =
        run_child({KINU_STUDIO_PATH, "--screenshot", shot, "--frames", "1", "--exit"}, env);
    if (!run) {
      state.SkipWithError("the studio did not save its screenshot");
      break;
    }
    first_frame += run->first_frame_s;
    process += run->process_s;
    written = fs::file_size(dir / "config" / "window_state.ron");
    ++runs;
  }
  fs::remove_all(dir);
  if (runs == 0) return;
  state.counters["studio_first_frame_s"] = first_frame / static_cast<double>(runs);
  state.counters["studio_process_s"] = process / static_cast<double>(runs);
  state.counters["state_read_bytes"] = static_cast<double>(text.size());
  state.counters["state_written_bytes"] = static_cast<double>(written);
  state.counters["within_read_limit"] = written <= read_limit ? 1 : 0;
}
BENCHMARK(BM_StartupOnAFullStateFileOfNulEndedKinds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Eight opaque noisy images of 2048 × 1400, about 10 MB each as PNG (noise hardly compresses),
// all placed on the stage's one layer at the first frame, overlapping, and saved as a project.
constexpr int noisy_bitmap_count = 8;
constexpr std::uint32_t noisy_bitmap_width = 2048;
constexpr std::uint32_t noisy_bitmap_height = 1400;

std::optional<std::uint64_t> write_bitmap_project(const std::filesystem::path& path) {
  using namespace kinu;
  core::Document doc = core::Document::create("Bitmaps", 1920, 1080, 24, 1);
  const core::LayerId layer = doc.root.layers.front()->id;
  std::uint64_t noise = 0x9e3779b97f4a7c15ULL;
  std::vector<std::uint8_t> rgba(std::size_t{noisy_bitmap_width} * noisy_bitmap_height * 4);
  for (int k = 0; k < noisy_bitmap_count; ++k) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      // xorshift64: cheap noise that no filter predicts.
      noise ^= noise << 13, noise ^= noise >> 7, noise ^= noise << 17;
      rgba[i] = static_cast<std::uint8_t>(noise);
      rgba[i + 1] = static_cast<std::uint8_t>(noise >> 8);
      rgba[i + 2] = static_cast<std::uint8_t>(noise >> 16);
      rgba[i + 3] = 255;
    }
    auto png = io::encode_png(noisy_bitmap_width, noisy_bitmap_height, rgba, true);
    if (!png) return std::nullopt;
    auto asset =
        io::import_image_asset(std::move(*png), "noise " + std::to_string(k + 1), "noise.png");
    if (!asset) return std::nullopt;
    const core::AssetId id{doc.next_id};
    if (!doc.apply(core::Command{core::Command::AssetAdd{std::move(*asset)}})) return std::nullopt;
    const core::Pt at{400.0 + 160.0 * k, 300.0 + 60.0 * k};
    if (!doc.apply(core::Command{
            core::Command::PlaceBitmap{core::TimelineRef::root(), layer, 0, id, at}})) {
      return std::nullopt;
    }
  }
  auto saved = io::save_project(doc, path, false, std::nullopt);
  if (!saved) return std::nullopt;
  return saved->file_bytes;
}

void BM_StartupBitmapProjectBesideBareWindow(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display: start-up needs a window");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kinu-bench-startup-bitmaps-" + std::to_string(getpid()));
  const std::vector<std::string> env = own_folders_env(dir);
  const std::string shot = (dir / "shot.png").string();
  const std::filesystem::path project = dir / "bitmaps.kinu";
  const auto project_bytes = write_bitmap_project(project);
  if (!project_bytes) {
    std::filesystem::remove_all(dir);
    state.SkipWithError("the bitmap project could not be written");
    return;
  }
  double studio = 0, studio_process = 0, bare = 0, open = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    // The open alone, in this process, through the studio's own loader: the rest of the studio's
    // first frame is start-up and the first render.
    const auto open_start = Clock::now();
    const bool opened = kinu::io::open_project(project).has_value();
    open += std::chrono::duration<double>(Clock::now() - open_start).count();
    const auto run = bare_and_studio(shot, env, env, {project.string()});
    if (!opened || !run) {
      state.SkipWithError("the project did not open or a child did not save its screenshot");
      break;
    }
    bare += run->bare.first_frame_s;
    studio += run->studio.first_frame_s;
    studio_process += run->studio.process_s;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  const double n = static_cast<double>(runs);
  state.counters["project_mb"] = static_cast<double>(*project_bytes) / 1e6;
  state.counters["open_s"] = open / n;
  state.counters["studio_first_frame_s"] = studio / n;
  state.counters["bare_first_frame_s"] = bare / n;
  state.counters["ratio"] = studio / bare;
  state.counters["studio_process_s"] = studio_process / n;
  // The machine's load beside the figures, as `uptime` gives it over the last minute.
  if (double load[1]; getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}
BENCHMARK(BM_StartupBitmapProjectBesideBareWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// A run of the studio on `project` under the GUI script `steps` (the exit is added), recording its
// diagnostics, with `extra_env` in its environment; the recording's events, in order. None when the
// run failed.
std::optional<std::vector<kinu::core::json::Value>> recorded_run(
    const std::filesystem::path& dir, const std::filesystem::path& project,
    const std::string& steps, const std::vector<std::string>& extra_env = {}) {
  namespace fs = std::filesystem;
  fs::remove_all(dir / "config");
  fs::remove_all(dir / "data");
  std::vector<std::string> env = own_folders_env(dir);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  const fs::path script = dir / "script.json";
  std::ofstream(script) << "[" << steps << ", {\"do\": \"exit\"}]";
  if (!run_child({KINU_STUDIO_PATH, project.string(), "--gui-script", script.string(),
                  "--record-diagnostics"},
                 env, false)) {
    return std::nullopt;
  }
  std::vector<kinu::core::json::Value> events;
  for (const auto& entry : fs::directory_iterator(dir / "data" / "diagnostics")) {
    if (entry.path().extension() != ".jsonl") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (auto event = kinu::core::json::parse(line)) events.push_back(std::move(*event));
    }
  }
  return events;
}

// The recorded times, in seconds, of the events named `name` that `pick` accepts.
template <class Pick>
std::vector<double> event_times(const std::vector<kinu::core::json::Value>& events,
                                std::string_view name, Pick pick) {
  std::vector<double> times;
  for (const auto& e : events) {
    const auto* ev = e.find("ev");
    const auto* t = e.find("t");
    if (ev == nullptr || t == nullptr || ev->kind() != kinu::core::json::Kind::string ||
        !t->is_number())
      continue;
    if (ev->as_string() == name && pick(e)) times.push_back(t->as_double());
  }
  return times;
}

// Events a second between the second and the last: the first marks the start of the gesture or
// of playback, not a frame of it.
double events_per_second(const std::vector<double>& times) {
  if (times.size() < 3 || !(times.back() > times[1])) return 0;
  return static_cast<double>(times.size() - 2) / (times.back() - times[1]);
}

// A folder of the benchmark's own holding the document saved as "project.kinu"; none, with the
// benchmark skipped, without a display or when the document could not be written.
std::optional<std::filesystem::path> window_run_folder(benchmark::State& state,
                                                       std::string_view name,
                                                       const kinu::core::Document& doc) {
  if (!have_display()) {
    state.SkipWithError("no display: the studio needs a window");
    return std::nullopt;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kinu-bench-window-" + std::string(name) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  if (!kinu::io::save_project(doc, dir / "project.kinu", false, std::nullopt)) {
    std::filesystem::remove_all(dir);
    state.SkipWithError("the document could not be written");
    return std::nullopt;
  }
  return dir;
}

constexpr std::size_t drag_samples = 200;

void BM_StudioWindowBrushDragOnAThousandShapes(benchmark::State& state) {
  const auto folder =
      window_run_folder(state, "drag", kinu::app::bench::shapes_document(1000, 1920, 1080));
  if (!folder) return;
  const std::filesystem::path dir = *folder, project = dir / "project.kinu";
  // Brush, then one drag of 200 points across the stage: the player moves one point a frame.
  std::ostringstream steps;
  steps << "{\"do\": \"key\", \"key\": \"B\"}, {\"do\": \"drag_path_doc\", \"points\": [";
  for (std::size_t i = 0; i < drag_samples; ++i) {
    const double u = static_cast<double>(i) / (drag_samples - 1);
    steps << (i ? ", " : "") << "[" << 300 + 1300 * u << ", " << 540 + 250 * std::sin(u * 6.28)
          << "]";
  }
  steps << "]}";
  double fps = 0, worst_gap = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto events = recorded_run(dir, project, steps.str());
    if (!events) {
      state.SkipWithError("the studio's run failed");
      break;
    }
    const auto moves = event_times(*events, "pointer", [](const kinu::core::json::Value& e) {
      const auto* phase = e.find("phase");
      return phase != nullptr && phase->kind() == kinu::core::json::Kind::string &&
             phase->as_string() == "move";
    });
    fps += events_per_second(moves);
    for (std::size_t i = 1; i < moves.size(); ++i)
      worst_gap = std::max(worst_gap, moves[i] - moves[i - 1]);
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  state.counters["samples_per_s"] = fps / static_cast<double>(runs);
  state.counters["worst_gap_ms"] = worst_gap * 1e3;
  if (double load[1]; getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}
BENCHMARK(BM_StudioWindowBrushDragOnAThousandShapes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Playback of the heavy tween document in the window, the stage rendered ahead as the studio does
// and, in turns with it, rendered on the GUI thread alone (KINU_NO_STAGE_AHEAD): distinct frames a
// second of each, and beside them the library's own render of the document's frames at the
// default window's canvas (`library_ms`, as BM_PlaybackFrames measures it, the faster of a
// measure before the runs and one after), with the share of the library's rate the window shows
// (`of_library`, 1 when each frame costs the window no more than the library's render); and the
// window's share of the most frames it can show (`of_reachable`, and `of_reachable_no_ahead`
// without the render ahead): those of the library playing the document once through on its own
// before each pair of runs (`library_playing_fps`), each render of the frame its clock shows,
// never faster than the document plays. Where frames cost unlike amounts that is more than
// the library's rate, since the cheap stretches of the run show more frames.
void BM_StudioWindowHeavyTweenPlayback(benchmark::State& state) {
  const kinu::core::Document document = kinu::core::bench::tween_document(10);
  const auto folder = window_run_folder(state, "playback", document);
  if (!folder) return;
  const std::filesystem::path dir = *folder, project = dir / "project.kinu";
  namespace bench = kinu::app::bench;
  const bench::PlaybackScene reference(10, bench::default_canvas_width,
                                       bench::default_canvas_height);
  double library = bench::library_frame_seconds(reference, 0, bench::reference_frames);
  // Play (the Classic key), 200 frames of the window, stop.
  const std::string steps =
      "{\"do\": \"key\", \"key\": \"Enter\"}, {\"do\": \"wait\", \"frames\": 200}, {\"do\": \"key\", \"key\": \"Enter\"}";
  // Each frame shown is a change of the current frame, which the recording notes as a place. Only
  // the places of the run count, up to its last frame: a run that reaches the end of the document
  // stops there, and the frames the script still waits (and the second Play, which starts a run
  // again from the first frame) show nothing of playback.
  const auto distinct_fps = [&](const std::vector<std::string>& env) -> std::optional<double> {
    const auto events = recorded_run(dir, project, steps, env);
    if (!events) return std::nullopt;
    std::optional<double> last_frame;
    bool running = true;
    const auto places = event_times(*events, "place", [&](const kinu::core::json::Value& e) {
      const auto* frame = e.find("frame");
      if (!running || frame == nullptr || !frame->is_number()) return false;
      running = !last_frame || frame->as_double() > *last_frame;
      last_frame = frame->as_double();
      return running;
    });
    return events_per_second(places);
  };
  // The library plays beside each pair of runs, so that a machine shared with other work slows the
  // reference with the runs it is compared with.
  double ahead = 0, here = 0, playing = 0, of_reachable = 0, of_reachable_here = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const double library_playing = bench::library_playing_fps(reference);
    const auto with = distinct_fps({});
    const auto without = distinct_fps({std::string(kinu::app::canvas::no_stage_ahead_env) + "=1"});
    if (!with || !without) {
      state.SkipWithError("the studio's run failed");
      break;
    }
    ahead += *with;
    here += *without;
    playing += library_playing;
    of_reachable += *with / library_playing;
    of_reachable_here += *without / library_playing;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  library = std::min(library, bench::library_frame_seconds(reference, 0, bench::reference_frames));
  const auto n = static_cast<double>(runs);
  state.counters["distinct_fps"] = ahead / n;
  state.counters["distinct_fps_no_ahead"] = here / n;
  state.counters["library_ms"] = library * 1e3;
  state.counters["of_library"] = ahead / n * library;
  state.counters["library_playing_fps"] = playing / n;
  state.counters["of_reachable"] = of_reachable / n;
  state.counters["of_reachable_no_ahead"] = of_reachable_here / n;
  if (double load[1]; getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}
BENCHMARK(BM_StudioWindowHeavyTweenPlayback)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The processor time a process has used so far, from /proc (user and system, in clock ticks).
std::optional<double> process_cpu_s(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold spaces.
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  return std::nullopt;
}

std::size_t line_count(const std::filesystem::path& file) {
  std::ifstream in(file);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

constexpr auto idle_measured = std::chrono::seconds(30);
constexpr auto idle_start_limit = std::chrono::seconds(60);
constexpr auto idle_quiet = std::chrono::seconds(2);

// The studio on the 10,000-shape document with nothing to do: the share of one core it uses over
// 30 s once its first frames are drawn, and the frames it draws meanwhile (the window's frame log).
void BM_StudioWindowIdleOnTenThousandShapes(benchmark::State& state) {
  const auto folder =
      window_run_folder(state, "idle", kinu::app::bench::shapes_document(10000, 1920, 1080));
  if (!folder) return;
  const std::filesystem::path dir = *folder, project = dir / "project.kinu",
                              report = dir / "report";
  double share = 0, frames = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(report);
    std::filesystem::create_directories(report);
    std::vector<std::string> env_text = own_folders_env(dir);
    env_text.push_back("KINU_WINDOW_REPORT_DIR=" + report.string());
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = KINU_STUDIO_PATH, path = project.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("the studio did not start");
      break;
    }
    // Started and drawn: no frame for a while.
    const auto started = Clock::now();
    std::size_t drawn = 0;
    auto quiet_since = Clock::now();
    while (Clock::now() - started < idle_start_limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::size_t now = line_count(report / "frames.log");
      if (now != drawn || now == 0) {
        drawn = now;
        quiet_since = Clock::now();
      } else if (Clock::now() - quiet_since >= idle_quiet) {
        break;
      }
    }
    const auto cpu_before = process_cpu_s(pid);
    const std::size_t frames_before = line_count(report / "frames.log");
    const auto from = Clock::now();
    std::this_thread::sleep_for(idle_measured);
    const auto cpu_after = process_cpu_s(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    frames += static_cast<double>(line_count(report / "frames.log") - frames_before);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!cpu_before || !cpu_after || drawn == 0) {
      state.SkipWithError("the studio's idle run could not be measured");
      break;
    }
    share += (*cpu_after - *cpu_before) / wall;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  if (runs == 0) return;
  state.counters["core_share_pct"] = 100 * share / static_cast<double>(runs);
  state.counters["goal_pct"] = 1;
  state.counters["frames_in_30s"] = frames / static_cast<double>(runs);
  if (double load[1]; getloadavg(load, 1) == 1) state.counters["load_1m"] = load[0];
}
BENCHMARK(BM_StudioWindowIdleOnTenThousandShapes)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
}  // namespace
