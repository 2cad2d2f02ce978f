// A soak of the studio's memory while a person plays, edits and undoes: the studio in its window on
// a document of 4 layers × 96 frames (three tweening, one to draw on), under a GUI script that
// over and over plays, draws a brush stroke and a rectangle, undoes both, stops and goes back to
// the first frame. With `--edits varied` every cycle draws something else instead: a brush or
// pencil stroke of its own points and length, then a rectangle, oval or line of its own corners,
// in colours of their own, so that the renderer's and the history's buffers meet new sizes all
// the time. Its resident memory is read from /proc every few seconds; the slope after the
// settling minutes is printed (least squares, MB a minute) beside the goal. Not run by ctest.
// Usage: bench_window_memory_soak [--minutes N] [--settle M] [--edits same|varied]
//                                 [--studio PATH] [--write DIR]
//   --minutes N    how long the studio runs (default 20)
//   --settle M     the minutes left out of the slope at the start (default 3)
//   --edits KIND   the same stroke and rectangle every cycle, or varied ones (default same)
//   --studio PATH  the studio program to run (default: the one built beside this program)
//   --write DIR    only write the project and the script into DIR and print the studio's command,
//                  for a run under a heap profiler
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/save.hpp"
#include "kinu_core_bench_tweens.hpp"
#include "model.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t soak_layers = 4;
constexpr std::uint32_t soak_frames = 96;
constexpr double goal_same_mb_per_min = 0.05;
// Varied edits meet new buffer sizes in every cycle; the allocator may keep a little more of them.
constexpr double goal_varied_mb_per_min = 0.1;
constexpr auto sample_every = std::chrono::seconds(5);
constexpr auto exit_grace = std::chrono::seconds(10);
// More than a run can play in a minute: a cycle is about forty frames, which the window shows in
// 0.6 to 0.9 s on a machine with other work, and a script's input brings its frame at once, so a
// quiet machine may play faster than the display's pace.
constexpr int cycles_per_minute = 300;

// Three tweening layers under one empty layer of the same length that takes the drawing.
kinu::core::Document soak_document() {
  using namespace kinu::core;
  Document doc = bench::tween_document(3, soak_layers - 1, soak_frames);
  auto ink = std::make_shared<Layer>(
      Layer::create(LayerId{doc.next_id++}, "Ink", LayerKind::Normal, {0, 0, 0, 255}, soak_frames));
  doc.root.layers.insert(doc.root.layers.begin(), ink);
  return doc;
}

// The brush stroke and rectangle of every cycle of the repeating soak.
void same_edits(std::ostringstream& out, int) {
  out << ",\n  {\"do\": \"key\", \"key\": \"B\"}, {\"do\": \"drag_path_doc\", \"points\": "
         "[[500, 300], [600, 320], [700, 360], [800, 420], [900, 500], [1000, 520]]}"
      << ",\n  {\"do\": \"key\", \"key\": \"R\"}, {\"do\": \"drag_doc\", \"from\": [1100, 600], "
         "\"to\": [1400, 850]}";
}

// A stroke and a shape of their own in cycle `c`: a fixed-seed generator, so that every run of
// the soak draws the same sequence. Points stay on the stage (1920 × 1080), away from its edges.
void varied_edits(std::ostringstream& out, int c) {
  std::uint64_t state = 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(c + 1);
  const auto next = [&state](int lo, int hi) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return lo + static_cast<int>(state % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const auto colour = [&next] {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", next(0, 255), next(0, 255), next(0, 255));
    return std::string(text);
  };
  out << ",\n  {\"do\": \"colors\", \"stroke\": \"" << colour() << "\", \"fill\": \"" << colour()
      << "\"}";
  static constexpr const char* stroke_keys[] = {"B", "Y"};
  out << ",\n  {\"do\": \"key\", \"key\": \"" << stroke_keys[next(0, 1)]
      << "\"}, {\"do\": \"drag_path_doc\", \"points\": [";
  int x = next(200, 1700), y = next(150, 930);
  for (int i = 0, n = next(3, 40); i < n; ++i) {
    x = std::clamp(x + next(-60, 60), 100, 1820), y = std::clamp(y + next(-60, 60), 100, 980);
    out << (i > 0 ? ", " : "") << '[' << x << ", " << y << ']';
  }
  out << "]}";
  static constexpr const char* shape_keys[] = {"R", "O", "N"};
  const int x0 = next(100, 1500), y0 = next(100, 800);
  out << ",\n  {\"do\": \"key\", \"key\": \"" << shape_keys[next(0, 2)]
      << "\"}, {\"do\": \"drag_doc\", \"from\": [" << x0 << ", " << y0 << "], \"to\": ["
      << x0 + next(20, 400) << ", " << y0 + next(20, 260) << "]}";
}

// One cycle: play; while playing, a stroke and a shape, each undone; stop; back to the first
// frame (left out of the first cycle, which starts there and would only be refused).
std::string soak_script(int cycles, bool varied) {
  std::ostringstream out;
  out << "[\n  {\"do\": \"colors\", \"stroke\": \"#2050e0\", \"fill\": \"#e03030\"}";
  for (int c = 0; c < cycles; ++c) {
    if (c > 0) out << ",\n  {\"do\": \"key\", \"key\": \"Comma\", \"shift\": true}";
    out << ",\n  {\"do\": \"key\", \"key\": \"Enter\"}, {\"do\": \"wait\", \"frames\": 6}";
    (varied ? varied_edits : same_edits)(out, c);
    out << ",\n  {\"do\": \"key\", \"key\": \"Z\", \"ctrl\": true}, {\"do\": \"key\", \"key\": \"Z\", \"ctrl\": true}"
        << ",\n  {\"do\": \"wait\", \"frames\": 6}, {\"do\": \"key\", \"key\": \"Enter\"}"
        << ", {\"do\": \"wait\", \"frames\": 2}";
  }
  out << ",\n  {\"do\": \"exit\"}\n]\n";
  return out.str();
}

// The resident set of `pid` in MB (VmRSS); none once it is gone.
std::optional<double> resident_mb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return std::nullopt;
}

struct Sample {
  double minute = 0;
  double mb = 0;
};

// Least squares slope of MB over minutes.
double slope(const std::vector<Sample>& samples) {
  const double n = static_cast<double>(samples.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Sample& s : samples) {
    sx += s.minute, sy += s.mb, sxx += s.minute * s.minute, sxy += s.minute * s.mb;
  }
  const double d = n * sxx - sx * sx;
  return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

bool write_inputs(const std::filesystem::path& dir, int cycles, bool varied) {
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "data");
  if (!kinu::io::save_project(soak_document(), dir / "project.kinu", false, std::nullopt))
    return false;
  std::ofstream(dir / "script.json") << soak_script(cycles, varied);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 20, settle = 3;
  std::string studio = KINU_STUDIO_PATH;
  std::optional<std::filesystem::path> write_only;
  bool varied = false;
  bool known = argc % 2 == 1;
  for (int i = 1; known && i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--minutes") {
      minutes = std::atof(argv[i + 1]);
    } else if (flag == "--settle") {
      settle = std::atof(argv[i + 1]);
    } else if (flag == "--edits") {
      const std::string_view kind = argv[i + 1];
      known = kind == "same" || kind == "varied";
      varied = kind == "varied";
    } else if (flag == "--studio") {
      studio = argv[i + 1];
    } else if (flag == "--write") {
      write_only = argv[i + 1];
    } else {
      known = false;
    }
  }
  if (!known || !(minutes > 0 && minutes <= 24 * 60) || !(settle >= 0 && settle < minutes)) {
    std::fputs(
        "usage: bench_window_memory_soak [--minutes N] [--settle M] [--edits same|varied]\n"
        "                                [--studio PATH] [--write DIR]\n",
        stderr);
    return 2;
  }
  const int cycles = static_cast<int>(minutes * cycles_per_minute) + 1;
  const std::filesystem::path dir = write_only.value_or(
      std::filesystem::temp_directory_path() / ("kinu-memory-soak-" + std::to_string(getpid())));
  if (!write_inputs(dir, cycles, varied)) {
    std::fputs("the soak's project could not be written\n", stderr);
    return 1;
  }
  const std::string project = (dir / "project.kinu").string(),
                    script = (dir / "script.json").string();
  if (write_only) {
    std::printf("KINU_CONFIG_DIR=%s KINU_DATA_DIR=%s %s %s --gui-script %s\n",
                (dir / "config").c_str(), (dir / "data").c_str(), studio.c_str(), project.c_str(),
                script.c_str());
    return 0;
  }

  std::vector<std::string> env_text{"KINU_CONFIG_DIR=" + (dir / "config").string(),
                                    "KINU_DATA_DIR=" + (dir / "data").string()};
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = studio, project_arg = project, flag = "--gui-script", script_arg = script;
  char* child_argv[] = {program.data(), project_arg.data(), flag.data(), script_arg.data(),
                        nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, child_argv[0], nullptr, nullptr, child_argv, envp.data()) != 0) {
    std::fputs("the studio did not start\n", stderr);
    return 1;
  }

  std::vector<Sample> samples;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double, std::ratio<60>>(minutes);
  bool ended_early = false;
  for (auto next = start + sample_every; Clock::now() < end; next += sample_every) {
    std::this_thread::sleep_until(next);
    int status = 0;
    const auto rss = resident_mb(pid);
    if (waitpid(pid, &status, WNOHANG) == pid || !rss) {
      ended_early = true;
      break;
    }
    const double minute =
        std::chrono::duration<double, std::ratio<60>>(Clock::now() - start).count();
    samples.push_back({minute, *rss});
    std::printf("%7.2f min  %8.2f MB\n", minute, *rss);
    std::fflush(stdout);
  }
  if (!ended_early) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + exit_grace;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Each cycle logs two Play/Stop keys.
  std::size_t enter_keys = 0;
  std::ifstream log(dir / "script.json.log");
  for (std::string line; std::getline(log, line);) {
    if (line.ends_with(": key Enter")) ++enter_keys;
  }
  std::filesystem::remove_all(dir);
  if (ended_early) {
    std::fputs("the studio ended before the soak did\n", stderr);
    return 1;
  }
  std::vector<Sample> settled;
  for (const Sample& s : samples) {
    if (s.minute >= settle) settled.push_back(s);
  }
  if (settled.size() < 2) {
    std::fputs("too few samples after the settling minutes\n", stderr);
    return 1;
  }
  const double mb_per_min = slope(settled);
  const double goal_mb_per_min = varied ? goal_varied_mb_per_min : goal_same_mb_per_min;
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf("resident %.2f MB at minute %.2f, %.2f MB at minute %.2f; %zu cycles played\n",
              settled.front().mb, settled.front().minute, settled.back().mb, settled.back().minute,
              enter_keys / 2);
  std::printf(
      "rss_slope_mb_per_min %.4f (after minute %.1f, %zu samples; goal under %.2f: %s), load_1m %.2f\n",
      mb_per_min, settle, settled.size(), goal_mb_per_min,
      mb_per_min < goal_mb_per_min ? "met" : "not met", load[0]);
  return 0;
}
