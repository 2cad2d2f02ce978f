// Interface memory: entries by (id, type), id hashing, and the persisted entries
// round-tripping through the window-state text.
#include "ui/memory.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <vector>

namespace kinu::ui {
namespace {

TEST(Ids, TextsPairsAndChildrenAreDistinctAndStable) {
  EXPECT_EQ(make_id("classic_chrome_on"), make_id("classic_chrome_on"));
  EXPECT_NE(make_id("classic_chrome_on"), make_id("classic_fonts_on"));
  // Building an id from a pair equals extending the id of its first part, so a caller can keep the
  // parent id and derive children from it.
  EXPECT_EQ(make_id("velmora-logo", 64), make_id("velmora-logo").with(64));
  EXPECT_EQ(make_id("classic_colour_mixer", "fill"), make_id("classic_colour_mixer").with("fill"));
  EXPECT_NE(make_id("velmora-logo", 64), make_id("velmora-logo", 128));
  EXPECT_NE(make_id("velmora-logo", 64), make_id("velmora-logo"));
  // The order of the parts matters.
  EXPECT_NE(make_id("a", "b"), make_id("b", "a"));
  EXPECT_NE(make_id(""), Id{});
  // The library uses 0 for "no id", so a hashed id must not turn into it.
  EXPECT_NE(make_id("a").imgui_id(), 0u);
}

TEST(Memory, EntriesAreKeyedByIdAndType) {
  Memory m;
  const Id flag = make_id("classic_chrome_on");
  EXPECT_EQ(m.get<bool>(flag), std::nullopt);
  m.insert(flag, true);
  EXPECT_EQ(m.get<bool>(flag), true);
  EXPECT_EQ(m.get<int>(flag), std::nullopt) << "the same id with another type is another entry";
  // Stored beside the bool under the same id, not in place of it.
  m.insert(flag, 7);
  EXPECT_EQ(m.get<bool>(flag), true);
  EXPECT_EQ(m.get<int>(flag), 7);

  m.insert(flag, false);  // writing replaces the whole value
  EXPECT_EQ(m.get<bool>(flag), false);

  // Removes only the int entry. The result tells whether there was one, so the second call returns
  // false, and the bool is untouched.
  EXPECT_TRUE(m.remove<int>(flag));
  EXPECT_FALSE(m.remove<int>(flag));
  EXPECT_EQ(m.get<bool>(flag), false);
}

TEST(Memory, GetOrInsertTakeAndSharedValues) {
  Memory m;
  const Id id = make_id("kinu_canvas_ruler_inset");
  // Stores 18 and returns it; the 0 offered by the next call is ignored.
  EXPECT_EQ(m.get_or_insert(id, 18.0f), 18.0f);
  EXPECT_EQ(m.get_or_insert(id, 0.0f), 18.0f) << "an existing value is kept";

  const Id asked = make_id("velmora_pointer_asked");
  // The type is spelled out because a plain 3 is an int. It would be stored under that type, and
  // take<std::uint32_t> would not find it.
  m.insert<std::uint32_t>(asked, 3);
  EXPECT_EQ(m.take<std::uint32_t>(asked), 3u);
  EXPECT_EQ(m.take<std::uint32_t>(asked), std::nullopt) << "taking removes";

  // A shared value is shared, not copied, by every reader.
  using Swatches = std::shared_ptr<const std::vector<std::uint32_t>>;
  const Id swatches = make_id("velmora_own_swatches");
  m.insert<Swatches>(swatches, std::make_shared<const std::vector<std::uint32_t>>(3, 0xff0000ffu));
  // Compares the addresses held by two separately read pointers: equal addresses mean one vector.
  EXPECT_EQ(m.get<Swatches>(swatches)->get(), m.get<Swatches>(swatches)->get());

  // Two entries under one write access.
  m.write([&](MemoryStore& s) {
    s.insert(make_id("classic_library_area"), 1);
    // The result refers to the stored string, so the appended "!" changes the entry itself, as the
    // read below shows.
    s.get_or_insert(make_id("classic_library_panel"), std::string("state")) += "!";
  });
  EXPECT_EQ(m.read([](const MemoryStore& s) {
    return s.get<std::string>(make_id("classic_library_panel"));
  }),
            "state!");
  EXPECT_EQ(m.get<int>(make_id("classic_library_area")), 1);
}

TEST(Memory, PersistedLinesRoundTripAndBadLinesAreIgnored) {
  Memory m;
  m.set_persisted(make_id("a"), "plain");
  // The newline would break the line format if written as it is, and backslash, equals sign and
  // carriage return could be mistaken for part of it, so they must survive the trip too.
  m.set_persisted(make_id("b"), "two\nlines with \\ and = and \r");
  m.set_persisted(Id{1}, "");
  const std::string lines = m.persisted_lines();

  Memory back;
  std::size_t start = 0;
  // Relies on every line ending in a newline. Without one, end would be npos and end + 1 would
  // wrap to 0, starting over.
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    back.read_persisted_line(std::string_view(lines).substr(start, end - start));
    start = end + 1;
  }
  for (Id id : {make_id("a"), make_id("b"), Id{1}}) EXPECT_EQ(back.persisted(id), m.persisted(id));
  // Writing the entries read back gives the same text, byte for byte.
  EXPECT_EQ(back.persisted_lines(), lines);

  // Among the bad lines are a key with the non-hex digit g, a colon in place of the equals sign, a
  // backslash with nothing after it and an unknown escape.
  for (const char* bad : {"", "zz", "00000000000000g1=x", "0000000000000001:x",
                          "0000000000000002=trailing\\", "0000000000000003=bad \\q escape"}) {
    SCOPED_TRACE(bad);
    // A fresh memory for each line, so an entry wrongly accepted from one cannot affect the next.
    Memory none;
    none.read_persisted_line(bad);
    EXPECT_EQ(none.persisted_lines(), "");
  }
}

TEST(Memory, PersistedEntriesLiveInTheWindowStateText) {
  std::string state;
  {
    // Declared before the context is created and still alive when it is destroyed, because the
    // installed settings handler works on this object.
    Memory m;
    ImGui::CreateContext();
    install_memory_settings(m);
    m.set_persisted(make_id("kinu_layout"), "left=240");
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // Copied because the text belongs to the context, which is destroyed next.
    state.assign(text, size);
    ImGui::DestroyContext();
  }
  EXPECT_NE(state.find("[KinuMemory][Data]\n"), std::string::npos);

  Memory m;
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename =
      nullptr;  // a loaded state is otherwise written to the working folder
  // Has to come before the load: the library skips sections for which no handler is registered.
  install_memory_settings(m);
  ImGui::LoadIniSettingsFromMemory(state.data(), state.size());
  ImGui::DestroyContext();
  // The entry now lives in the Memory, so it can be read after the context is gone.
  EXPECT_EQ(m.persisted(make_id("kinu_layout")), "left=240");
  // Temporary entries never reach the state.
  EXPECT_EQ(m.get<bool>(make_id("kinu_layout")), std::nullopt);
}

}  // namespace
}  // namespace kinu::ui
