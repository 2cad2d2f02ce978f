// The sprite sheet export: its grid, its exact description, and whole exports read back.
#include <gtest/gtest.h>

#include "archive/fault.hpp"
#include "archive/read.hpp"
#include "env_guard.hpp"
#include "export/sheet.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Without a column count the grid comes out near square: the columns are the square root of the
// frame count rounded up, and the rows are the frames divided by the columns, rounded up, so 300
// frames give 18 by 17. A given count is held between 1 and the number of frames, and padding
// stops at 256. Padding also runs around the outside: 3 cells of 64 with padding 2 are 3 * 64 + 4
// * 2 = 200 wide.
TEST(SpriteSheetGrid, ColumnsRowsPaddingAndSize) {
  const struct {
    const char* name;
    std::uint32_t frames, w, h;
    std::optional<std::uint32_t> columns;
    std::uint32_t padding;
    std::uint32_t out_columns;
    std::uint64_t rows, width, height;
  } rows[] = {
      {"ten frames", 10, 8, 8, std::nullopt, 0, 4, 3, 32, 24},
      {"more columns than frames", 5, 8, 8, 100u, 0, 5, 1, 40, 8},
      {"no columns", 5, 8, 8, 0u, 0, 1, 5, 8, 40},
      {"padding above 256", 1, 8, 8, std::nullopt, 300, 1, 1, 8 + 2 * 256, 8 + 2 * 256},
      {"padding between cells", 3, 64, 64, 3u, 2, 3, 1, 200, 68},
      {"300 frames", 300, 64, 64, std::nullopt, 0, 18, 17, 1152, 1088},
      {"100 full-HD frames", 100, 1920, 1080, std::nullopt, 0, 10, 10, 19200, 10800},
  };
  // The grid only calculates, so it answers 19200 by 10800 without complaint; the size limit is
  // applied by export_sprite_sheet.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SheetGrid g = sprite_sheet_grid(row.frames, row.w, row.h, row.columns, row.padding);
    EXPECT_EQ(g.columns, row.out_columns);
    EXPECT_EQ(g.rows, row.rows);
    EXPECT_EQ(g.width, row.width);
    EXPECT_EQ(g.height, row.height);
  }
  const SheetGrid padded = sprite_sheet_grid(3, 64, 64, 3u, 2);
  // A cell starts at padding + column * (cell width + padding), here 2, 2 + 66 and 2 + 2 * 66.
  EXPECT_EQ(padded.cell_x(0), 2u);
  EXPECT_EQ(padded.cell_x(1), 68u);
  EXPECT_EQ(padded.cell_x(2), 134u);
  const SheetGrid ten = sprite_sheet_grid(10, 8, 8, std::nullopt, 0);
  // With four columns, index 8 is column 0 of row 2, so x is 0 and y is 2 * 8 = 16.
  EXPECT_EQ(ten.cell_x(8), 0u);
  EXPECT_EQ(ten.cell_y(8), 16u);
  EXPECT_EQ(ten.cell_x(9), 8u);
}

// Compared byte for byte, so key order, the two-space indent and the lack of a final newline all
// count. The image is named without its folder.
constexpr const char* one_frame_description = R"({
  "frames": [
    {
      "filename": "frame_0001",
      "frame": {
        "x": 0,
        "y": 0,
        "w": 64,
        "h": 64
      },
      "duration_ms": 41.666666666666664
    }
  ],
  "meta": {
    "app": "Velmora Zizuvora",
    "version": "0.12.0",
    "image": "walk.png",
    "size": {
      "x": 0,
      "y": 0,
      "w": 64,
      "h": 64
    },
    "fps": "24/1",
    "frame_count": 1
  }
})";

TEST(SpriteSheetDescription, OneFrameExactly) {
  const TempDir dir;
  core::Document doc = animated_doc();
  doc.stage.width = 64;
  doc.stage.height = 64;
  ExportProgress progress;
  const auto r = export_sprite_sheet(
      doc,
      SpriteSheetOptions{dir / "walk.png", dir / "walk.json", std::nullopt, 1.0, 0, 1, 0, false},
      progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  const auto bytes = read_bytes(dir / "walk.json");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), one_frame_description);
}

// A frame lasts 1000 * den / num milliseconds, and a whole result keeps its ".0". Names count from
// start + 1 with at least four digits: start 9 gives frame_0010, while 12344 needs five digits and
// gives frame_12345.
TEST(SpriteSheetDescription, DurationsRatesAndNames) {
  const struct {
    core::Fps fps;
    std::uint32_t start;
    const char* duration;
    const char* fps_text;
    const char* first_name;
  } rows[] = {{{25, 1}, 0, "\"duration_ms\": 40.0", "\"fps\": \"25/1\"", "\"frame_0001\""},
              {{30000, 1001},
               9,
               "\"duration_ms\": 33.36666666666667",
               "\"fps\": \"30000/1001\"",
               "\"frame_0010\""},
              {{24, 1},
               12344,
               "\"duration_ms\": 41.666666666666664",
               "\"fps\": \"24/1\"",
               "\"frame_12345\""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fps.to_text());
    const std::string text = sprite_sheet_description(sprite_sheet_grid(2, 4, 4, std::nullopt, 0),
                                                      row.start, 2, row.fps, "a.png");
    EXPECT_NE(text.find(row.duration), std::string::npos) << text;
    EXPECT_NE(text.find(row.fps_text), std::string::npos) << text;
    EXPECT_NE(text.find(row.first_name), std::string::npos) << text;
  }
}

// Six frames in a grid of eight cells leave the last two cells empty, so the clear check at the
// end covers those as well as the padding.
TEST(SpriteSheetExport, CellsHoldTheirFramesAndEverythingElseIsClear) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  const SpriteSheetOptions options{dir / "atlas.png", dir / "atlas.json", 4u, 1.0, 0, 6, 3, false};
  ExportProgress progress;
  const auto r = export_sprite_sheet(doc, options, progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  // 4 columns × 2 rows of 48 × 32 with 3 pixels around and between.
  EXPECT_EQ(export_report_text(r), "2 file(s), 6 frame(s), 207\u00d773, verified by decoding");
  EXPECT_EQ(r->files, (std::vector<fs::path>{options.path, options.json_path}));
  EXPECT_EQ(progress.done.load(), 6u);

  const DecodedPng sheet = read_png_file(options.path);
  ASSERT_EQ(sheet.width, 207u);
  ASSERT_EQ(sheet.height, 73u);
  const auto json = read_whole_file(options.json_path);
  const auto description = parse_json_value(*json);
  ASSERT_TRUE(description);
  // This refers into the parsed description, which has to outlive the loop below.
  const auto& entries = json_member(*description, "frames").as_array();
  ASSERT_EQ(entries.size(), 6u);

  // One flag per sheet pixel, row by row, set wherever a frame was compared.
  std::vector<bool> covered(std::size_t{sheet.width} * sheet.height, false);
  render::RenderCache cache = render::new_render_cache();
  for (std::uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const JsonValue& cell = json_member(entries[i], "frame");
    const auto x = static_cast<std::uint32_t>(json_member(cell, "x").as_unsigned());
    const auto y = static_cast<std::uint32_t>(json_member(cell, "y").as_unsigned());
    // The step from cell to cell is size plus padding, 48 + 3 across and 32 + 3 down. Frame 5 sits
    // in column 1 of row 1, at x 54 and y 38.
    EXPECT_EQ(x, 3 + (i % 4) * 51);
    EXPECT_EQ(y, 3 + (i / 4) * 35);
    // Rendered with the same scale and flag as the export options, since the pixels must match
    // exactly.
    const auto frame = render_export_frame(doc, cache, i, false, 1.0);
    for (std::uint32_t row = 0; row < 32; ++row) {
      for (std::uint32_t col = 0; col < 48; ++col) {
        ASSERT_EQ(pixel_at(sheet.rgba, sheet.width, x + col, y + row),
                  pixel_at(frame->rgba, 48, col, row));
        covered[(y + row) * sheet.width + x + col] = true;
      }
    }
  }
  for (std::uint32_t p = 0; p < covered.size(); ++p) {
    if (!covered[p]) {
      ASSERT_EQ(pixel_at(sheet.rgba, sheet.width, p % sheet.width, p / sheet.width),
                (core::Rgba8{0, 0, 0, 0}))
          << p;
    }
  }
  EXPECT_TRUE(temp_names(dir).empty());
}

// The one-byte files stand for an earlier export. Each call below has to fail, and only after the
// last one are both files and the folder listing checked.
TEST(SpriteSheetExport, RefusalsCancelAndFailedWritesLeaveThePreviousFiles) {
  const TempDir dir;
  const auto png = dir / "atlas.png";
  const auto json = dir / "atlas.json";
  write_bytes(png, {1});
  write_bytes(json, {2});
  core::Document hd = animated_doc();
  hd.stage.width = 1920;
  hd.stage.height = 1080;
  // The layers are stretched to cover the 100 frames requested below. 100 frames make a 10 by 10
  // grid, whose width of 19200 is over the limit while its height of 10800 is not.
  for (auto& layer : hd.root.layers) layer->length = 100;
  const SpriteSheetOptions plain{png, json, std::nullopt, 1.0, 0, 6, 0, false};
  SpriteSheetOptions same_name = plain;
  same_name.path = json;

  ExportProgress progress;
  EXPECT_EQ(
      export_sprite_sheet(hd, SpriteSheetOptions{png, json, std::nullopt, 1.0, 0, 100, 0, false},
                          progress)
          .error(),
      IoError::format(
          "The sheet would be 19200x10800 pixels (max 16384). Reduce the scale, the frame range or "
          "change the columns."));
  // This must come before the other exports that use the same progress object, as they may set its
  // total.
  EXPECT_EQ(progress.total.load(), 0u);  // refused before any frame
  EXPECT_EQ(
      export_sprite_sheet(animated_doc(), same_name, progress).error(),
      IoError::format(
          "The sprite sheet and its JSON description cannot have the same file name; choose a name "
          "ending in .png."));
  ExportProgress cancelled;
  cancelled.cancel = true;
  EXPECT_EQ(export_sprite_sheet(animated_doc(), plain, cancelled).error(), IoError::cancelled());
  {
    // The block limits the injected fault to this one export; the next one expects a different
    // error.
    EnvGuard env;
    env.set(fault_inject_env, export_disk_full_fault);
    EXPECT_EQ(io_error_text(export_sprite_sheet(animated_doc(), plain, progress).error()),
              "File error: No space left on device (os error 28)");
  }
  {
    NoWriteScope no_write(dir.path);
    EXPECT_EQ(export_sprite_sheet(animated_doc(), plain, progress).error().code,
              std::errc::permission_denied);
  }
  EXPECT_EQ(read_bytes(png), std::vector<std::uint8_t>{1});
  EXPECT_EQ(read_bytes(json), std::vector<std::uint8_t>{2});
  // An exact listing, so a temporary file left by any of the failures would show here.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"atlas.json", "atlas.png"}));
}

}  // namespace
}  // namespace kinu::io
