// Font files, the stand-ins of the system fonts, and faces baked on demand.
#include "ui/fonts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kinu::ui {
namespace {

std::vector<std::uint8_t> dejavu() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FontFiles, UsableFontsPassAndDamagedOnesSayWhy) {
  const auto good = dejavu();
  ASSERT_FALSE(good.empty()) << "fonts-dejavu-core is missing";
  EXPECT_TRUE(check_font_bytes(good).has_value());

  std::vector<std::uint8_t> truncated(good.begin(),
                                      good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<std::uint8_t> garbage(4096, 0x5a);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, "the font file is empty"},
      {"cut in half", truncated, "a font table lies outside the file"},
      {"not a font", garbage, "a font table lies outside the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_font_bytes(c.bytes);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().text, c.error);
    EXPECT_EQ(checked.error().kind, UiError::Kind::Invalid);
  }
  const auto unread = read_font_file("/nonexistent/segoeui.ttf");
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error(), UiError::io("cannot read '/nonexistent/segoeui.ttf'"));
}

TEST(FontFiles, SystemFontsComeFromTheFontsFolderOrTheirStandIns) {
  ::unsetenv("KINU_FONTS_DIR");
  ::unsetenv("SystemRoot");
  EXPECT_EQ(system_font_path("segoeui.ttf"),
            "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
  EXPECT_EQ(system_font_path("seguisb.ttf"),
            "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf");
  EXPECT_TRUE(read_font_file(system_font_path("segoeui.ttf")).has_value());
  EXPECT_TRUE(read_font_file(system_font_path("seguisb.ttf")).has_value());
  EXPECT_EQ(system_font_path("arial.ttf"), "C:\\Windows\\Fonts\\arial.ttf");

  ::setenv("SystemRoot", "D:\\Win", 1);
  EXPECT_EQ(system_font_path("segoeui.ttf"),
            std::filesystem::path("D:\\Win") / "Fonts" / "segoeui.ttf");
  // The folder named by KINU_FONTS_DIR wins, even when empty, and nothing else is tried.
  ::setenv("KINU_FONTS_DIR", "", 1);
  EXPECT_EQ(system_font_path("segoeui.ttf"), std::filesystem::path("") / "segoeui.ttf");
  ::setenv("KINU_FONTS_DIR", "/fonts", 1);
  EXPECT_EQ(system_font_path("seguisb.ttf"), "/fonts/seguisb.ttf");
  ::unsetenv("KINU_FONTS_DIR");
  ::unsetenv("SystemRoot");
}

TEST(FontRegistry, DefaultFamiliesHaveTheSymbolFallback) {
  const FontDefinitions defs = default_font_definitions();
  EXPECT_EQ(defs.families.at(FontFamily::proportional()),
            (std::vector<std::string>{"Open Sans", "DejaVu Sans"}));
  EXPECT_EQ(defs.families.at(FontFamily::monospace()),
            (std::vector<std::string>{"DejaVu Sans Mono", "DejaVu Sans"}));
  // Copies share the font bytes.
  EXPECT_EQ(default_font_definitions().font_data.at("Open Sans").bytes.get(),
            defs.font_data.at("Open Sans").bytes.get());
}

TEST(FontRegistry, FacesAreBakedBetweenFramesWhenAskedFor) {
  ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  FontRegistry fonts;
  const FontId body{13, FontFamily::proportional()};
  const FontId big{40, FontFamily::proportional()};
  const FontId title{20, FontFamily::named("Title")};
  const FontId always[] = {body};

  EXPECT_TRUE(fonts.rebuild_if_needed(atlas, 1, always));
  EXPECT_TRUE(fonts.is_exact(body, 1));
  EXPECT_FALSE(fonts.rebuild_if_needed(atlas, 1, always)) << "nothing new: no rebuild";

  // Not baked yet: the nearest face stands in for this frame, scaled to the size asked for.
  const ResolvedFont stand_in = fonts.resolve(big, 1);
  ASSERT_NE(stand_in.font, nullptr);
  EXPECT_FALSE(fonts.is_exact(big, 1));
  EXPECT_NEAR(stand_in.draw_size / stand_in.font->FontSize, 40.0 / 13.0, 1e-4);
  EXPECT_TRUE(fonts.rebuild_if_needed(atlas, 1, always));
  EXPECT_TRUE(fonts.is_exact(big, 1));
  EXPECT_NE(fonts.resolve(big, 1).font->FindGlyphNoFallback(0x26A0), nullptr)
      << "⚠ comes from the fallback face";

  // A family without definitions draws with the proportional faces; a new definition set
  // takes effect at the next rebuild.
  EXPECT_NE(fonts.resolve(title, 1).font, nullptr);
  FontDefinitions defs = default_font_definitions();
  defs.families[FontFamily::named("Title")] = {"DejaVu Sans"};
  fonts.set_definitions(defs);
  EXPECT_TRUE(fonts.definitions().families.contains(FontFamily::named("Title")));
  EXPECT_TRUE(fonts.rebuild_if_needed(atlas, 1, always));
  EXPECT_TRUE(fonts.is_exact(title, 1));

  // Another scale bakes everything again at that scale.
  EXPECT_TRUE(fonts.rebuild_if_needed(atlas, 2, always));
  EXPECT_TRUE(fonts.is_exact(body, 2));
  EXPECT_FALSE(fonts.is_exact(body, 1));
  EXPECT_FLOAT_EQ(fonts.resolve(body, 2).font->Scale, 0.5f);
  ImGui::DestroyContext();
}

// Each face reads the registry's font bytes where they are: no copy per face and rebuild, and
// nothing of the registry's freed by the atlas, also when new definitions replace the old ones.
TEST(FontRegistry, TheAtlasReadsTheFontBytesInPlace) {
  ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  FontRegistry fonts;
  const FontId always[] = {FontId{13, FontFamily::proportional()},
                           FontId{11, FontFamily::monospace()}};
  auto expect_in_place = [&] {
    const FontDefinitions& defs = fonts.definitions();
    ASSERT_FALSE(atlas.ConfigData.empty());
    for (const ImFontConfig& cfg : atlas.ConfigData) {
      SCOPED_TRACE(cfg.Name);
      EXPECT_FALSE(cfg.FontDataOwnedByAtlas);
      EXPECT_TRUE(std::any_of(defs.font_data.begin(), defs.font_data.end(), [&](const auto& named) {
        return named.second.bytes->data() == cfg.FontData &&
               static_cast<int>(named.second.bytes->size()) == cfg.FontDataSize;
      }));
    }
  };
  ASSERT_TRUE(fonts.rebuild_if_needed(atlas, 1, always));
  expect_in_place();

  FontDefinitions own;
  auto data = read_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(data.has_value());
  own.font_data.emplace("Own", std::move(*data));
  own.families[FontFamily::proportional()] = {"Own"};
  own.families[FontFamily::monospace()] = {"Own"};
  fonts.set_definitions(std::move(own));
  ASSERT_TRUE(fonts.rebuild_if_needed(atlas, 1, always));
  expect_in_place();
  ASSERT_TRUE(fonts.rebuild_if_needed(atlas, 2, always));
  expect_in_place();
  ImGui::DestroyContext();
}

// Without faces of a last run, the faces given for a first start are baked with the first
// rebuild at whatever scale it runs.
TEST(FontRegistry, TheFacesGivenForAFirstStartAreBakedAtTheFirstRebuild) {
  ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const FontId body{13, FontFamily::proportional()};
  const FontId code{11.5f, FontFamily::monospace()};
  const FontId title{20, FontFamily::named("Title Face")};
  const FontId always[] = {body};
  const FontId first_frame[] = {code, title};
  for (const float ppp : {1.0f, 1.5f}) {
    SCOPED_TRACE(ppp);
    FontRegistry fonts;
    EXPECT_FALSE(fonts.expects_faces());
    fonts.expect_faces(first_frame);
    EXPECT_TRUE(fonts.expects_faces());
    EXPECT_TRUE(fonts.rebuild_if_needed(atlas, ppp, always));
    for (const FontId& id : {body, code, title}) EXPECT_TRUE(fonts.is_exact(id, ppp)) << id.size;
    EXPECT_FALSE(fonts.expects_faces());
    EXPECT_FALSE(fonts.rebuild_if_needed(atlas, ppp, always));
    EXPECT_EQ(fonts.rebuilds(), 1u);
  }
  ImGui::DestroyContext();
}

TEST(FontRegistry, TheFacesOfTheLastRunAreBakedAtTheFirstRebuild) {
  ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const FontId body{13, FontFamily::proportional()};
  const FontId code{11.5f, FontFamily::monospace()};
  const FontId title{20, FontFamily::named("Title Face")};
  const FontId always[] = {body};
  std::string text;
  {
    FontRegistry last;
    ASSERT_TRUE(last.rebuild_if_needed(atlas, 1.5f, always));
    (void)last.resolve(code, 1.5f);
    (void)last.resolve(title, 1.5f);
    ASSERT_TRUE(last.rebuild_if_needed(atlas, 1.5f, always));
    text = last.baked_faces_text();
  }

  // Each face is exact from the first frame on, with one bake.
  FontRegistry next;
  next.expect_faces(text);
  EXPECT_TRUE(next.rebuild_if_needed(atlas, 1.5f, always));
  for (const FontId& id : {body, code, title}) EXPECT_TRUE(next.is_exact(id, 1.5f)) << id.size;
  EXPECT_EQ(next.rebuilds(), 1u);
  EXPECT_FALSE(next.rebuild_if_needed(atlas, 1.5f, always));

  // At another scale the remembered faces are not wanted; text that does not read as faces
  // bakes nothing more than is asked for.
  for (const std::string& other :
       {text, std::string("0x1p+0 -3 0 \n0x1p+0 52 9 \nfaces\n\n0x1p+0 52")}) {
    FontRegistry fonts;
    fonts.expect_faces(other);
    EXPECT_TRUE(fonts.rebuild_if_needed(atlas, 2, always));
    EXPECT_TRUE(fonts.is_exact(body, 2));
    EXPECT_FALSE(fonts.is_exact(code, 2));
    EXPECT_FALSE(fonts.is_exact(code, 1.5f));
  }
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace kinu::ui
