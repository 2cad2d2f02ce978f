// The overlays in the running studio: a document with ruler guides, onion skin on a tween, a
// camera layer and a layer of every other kind, its turned instance selected with Free Transform
// in both workspaces; the window screenshot shows the camera frame's orange.
// With KINU_OVERLAY_SHOT_DIR set the screenshots are kept there to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/save.hpp"
#include "prefs/store.hpp"
#include "stage_fixture.hpp"
#include "studio_prefs.hpp"
#include "util/png.hpp"

namespace kinu::app {
namespace {

// The tweened instance turned by 30° about its transformation point at (60, 60), with two guides
// through that point and its corner handle; a layer of every kind.
core::Document overlay_document() {
  core::Document doc = fixture::tweened_box_document(
      {550, 400, {250, 250, 235, 255}, 80, {40, 120, 210, 255}, {60, 60}, {360, 240}, 8, 10});
  doc.stage.guides = {
      core::Guide{core::GuideAxis::Horizontal, 300}, core::Guide{core::GuideAxis::Vertical, 480},
      core::Guide{core::GuideAxis::Horizontal, 60}, core::Guide{core::GuideAxis::Vertical, 60}};
  core::Keyframe& first =
      core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0]);
  std::get<core::SymbolInstance>(core::shared_element_mut(first.elements[0]).type).xform.rot = 30;
  const auto layer = [&](std::uint64_t id, const char* name, core::LayerKind kind,
                         core::LayerRole role) {
    auto l = std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{id}, name, kind, {255, 140, 26, 255}, 10));
    l->role = role;
    return l;
  };
  auto camera = layer(90, "Camera", core::LayerKind::Camera, core::LayerRole::Normal);
  auto key = fixture::key_of({});
  key->camera = core::CameraState{275, 200, 1.25, 8};
  camera->keys[0] = key;
  doc.root.layers.insert(doc.root.layers.begin(),
                         {camera, layer(91, "Mask", core::LayerKind::Normal, core::LayerRole::Mask),
                          layer(92, "Guide", core::LayerKind::Normal, core::LayerRole::Guide),
                          layer(93, "Paint", core::LayerKind::Raster, core::LayerRole::Normal),
                          layer(94, "Sound", core::LayerKind::Audio, core::LayerRole::Normal),
                          layer(95, "Folder", core::LayerKind::Folder, core::LayerRole::Normal)});
  doc.next_id = 100;
  return doc;
}

struct Shot {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::size_t count(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      n += rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b ? 1 : 0;
    return n;
  }
};

// Runs the studio on the project in the workspace and returns its screenshot after the Free
// Transform tool selected the instance.
std::optional<Shot> run_studio(const std::filesystem::path& dir, prefs::WorkspaceKind workspace,
                               const std::string& name) {
  const auto config = dir / (name + "-config");
  std::filesystem::create_directories(config);
  setenv("KINU_CONFIG_DIR", config.c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / (name + "-data")).c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  prefs::Prefs prefs = testing::modern_studio_prefs();
  prefs.workspace = workspace;
  prefs.stage_view.classic.rulers = true;
  prefs.stage_view.modern.rulers = true;
  prefs.onion.enabled = true;
  prefs.onion.before = 0;
  prefs.onion.after = 2;
  if (!prefs::prefs_store(prefs)) return std::nullopt;
  const auto project = dir / "overlays.kinu";
  const auto png = dir / (name + ".png");
  const auto script = dir / (name + ".json");
  std::ofstream(script)
      << "[{\"do\": \"wait\", \"frames\": 10}, {\"do\": \"key\", \"key\": \"Q\"},"
         " {\"do\": \"click_doc\", \"at\": [100, 100]}, {\"do\": \"wait\", \"frames\": 5},"
         " {\"do\": \"screenshot\", \"path\": \"" +
             png.string() + "\"}, {\"do\": \"exit\"}]";
  const std::string command = std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" '") +
                              KINU_PROGRAM_PATH + "' '" + project.string() + "' --gui-script '" +
                              script.string() + "' 2>'" + (dir / (name + "-stderr.txt")).string() +
                              "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto decoded = io::decode_png(bytes, 65535);
  if (!decoded) return std::nullopt;
  if (const char* keep = std::getenv("KINU_OVERLAY_SHOT_DIR")) {
    std::filesystem::copy_file(png, std::filesystem::path(keep) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return Shot{decoded->width, decoded->height, decoded->rgba};
}

TEST(CanvasOverlaysWindow, TheSelectionFrameAndCameraFrameShowInBothWorkspaces) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-overlay-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(io::save_project(overlay_document(), dir / "overlays.kinu", false, std::nullopt));
  for (const auto& [workspace, name] : {std::pair{prefs::WorkspaceKind::Classic, "classic"},
                                        std::pair{prefs::WorkspaceKind::Modern, "modern"}}) {
    SCOPED_TRACE(name);
    const auto shot = run_studio(dir, workspace, name);
    ASSERT_TRUE(shot);
    // The camera frame's 1.5-point lines reach their colour in whole pixels.
    EXPECT_GT(shot->count(0xff, 0x8c, 0x1a), 100u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
