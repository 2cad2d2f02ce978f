// An application without a window in folders of its own, with the autosave clock in the test's
// hand, and tiny image, sound and SVG files written by the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "archive/recovery.hpp"
#include "env_var.hpp"
#include "util/png.hpp"

namespace kinu::app::testing {

inline std::filesystem::path fresh_folder(const std::string& tag) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kinu-docs-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A 2 × 2 red PNG.
inline std::filesystem::path write_png(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> rgba(16, 0);
  std::vector<std::uint8_t> red = rgba;
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  const auto png = io::encode_png(2, 2, red, true);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return path;
}

// The bytes of a WAV file of 16-bit mono samples at 48 kHz.
inline std::vector<std::uint8_t> wav_bytes(const std::vector<std::int16_t>& samples) {
  const auto frames = static_cast<std::uint32_t>(samples.size());
  std::vector<std::uint8_t> b;
  b.reserve(44 + std::size_t{frames} * 2);  // the header and the samples
  auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  text("RIFF");
  u32(36 + frames * 2);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(96000);
  u16(2);
  u16(16);
  text("data");
  u32(frames * 2);
  for (const std::int16_t v : samples) u16(static_cast<std::uint16_t>(v));
  return b;
}

// 480 frames of silence, 16-bit mono at 48 kHz.
inline std::filesystem::path write_wav(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> b = wav_bytes(std::vector<std::int16_t>(480, 0));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

// Two filled rectangles.
inline std::filesystem::path write_svg(const std::filesystem::path& path) {
  std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">)"
                      << R"(<rect x="1" y="1" width="10" height="10" fill="#ff0000"/>)"
                      << R"(<rect x="20" y="5" width="8" height="6" fill="#0000ff"/></svg>)";
  return path;
}

}  // namespace kinu::app::testing

namespace kinu::app {

// The application of the default preferences with no document, its folders in a fresh temporary
// folder, and a clock that moves only when the test says so.
struct DocumentsTest : ::testing::Test {
  std::filesystem::path dir = testing::fresh_folder("app");
  testing::EnvVar config{"KINU_CONFIG_DIR", (dir / "config").c_str()};
  testing::EnvVar data{"KINU_DATA_DIR", (dir / "data").c_str()};
  App app;
  std::chrono::steady_clock::duration offset{};

  void SetUp() override {
    app.documents().recovery_folder = dir / "data" / "recovery";
    app.settings().prefs.autosave_secs = 10;
    app.jobs().clock = [this] { return std::chrono::steady_clock::now() + offset; };
  }
  void TearDown() override {
    app.wait_for_autosaves(std::chrono::seconds(10));
    std::filesystem::remove_all(dir);
  }
  void advance(std::chrono::steady_clock::duration d) { offset += d; }
  bool recovery_copy_exists(const std::string& session) const {
    return std::filesystem::exists(
        io::recovery_paths(*app.documents().recovery_folder, session).project);
  }
  // Renames the active document, moves the clock past the interval and starts its autosave; the
  // session's id.
  std::string start_autosave_of_an_edit(const std::string& new_name) {
    EXPECT_TRUE(app.apply_ui_command(core::Command::DocumentRename{new_name}));
    advance(std::chrono::seconds(10));
    app.schedule_autosaves();
    EXPECT_EQ(app.jobs().pending_autosaves.size(), 1u);
    return app.active_doc().session_id;
  }
  // What an autosave would leave for the active document.
  void write_recovery_copy_of_active() {
    const doc::DocSession& s = app.active_doc();
    std::filesystem::create_directories(*app.documents().recovery_folder);
    ASSERT_TRUE(io::write_recovery_meta(*app.documents().recovery_folder, s.session_id,
                                        s.history.document(), s.file_path));
    ASSERT_TRUE(recovery_copy_exists(s.session_id));
  }
};

}  // namespace kinu::app
