// The list builders of the actions: selection lookups, element copies and commands, session
// lists and message sentences.
#include "actions/action_lists.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "model_services.hpp"

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;
namespace fx = kinu::core::fixture;

// The tests call the list builders directly, without an application, on the model fixture's scene
// or on small inputs built in place. Results are mostly compared as whole lists, so a changed
// order or length fails as surely as a wrong value. Layers and elements are reached through shared
// pointers, which lets a test tell the document's own record from an equal copy. ids_of reduces a
// layer list to its ids so that it can be compared with a written-out list.
std::vector<LayerId> ids_of(const LayerList& layers) { return actions::layer_ids_collect(layers); }

TEST(ActionLists, SelectedLayersKeepSelectionOrderAndSkipMissingIds) {
  const Document doc = fx::scene();  // Ink L1, Paint L2 (raster), Sound L3 (audio)
  const auto& timeline = doc.root.layers;
  // The order is neither ascending nor the timeline's, and 99 names no layer, so sorting or a gap
  // left in the result would show.
  const LayerId picked[] = {LayerId{3}, LayerId{99}, LayerId{1}, LayerId{2}};
  EXPECT_EQ(ids_of(actions::selected_layers_collect(picked, timeline)),
            (std::vector<LayerId>{LayerId{3}, LayerId{1}, LayerId{2}}));
  EXPECT_EQ(ids_of(actions::selected_frame_layers_collect(picked, timeline)),
            (std::vector<LayerId>{LayerId{1}, LayerId{2}}))
      << "the sound layer has no frames";
  const LayerId gone[] = {LayerId{99}};
  EXPECT_TRUE(actions::selected_layers_collect(gone, timeline).empty());
  EXPECT_EQ(actions::layer_ids_collect(timeline),
            (std::vector<LayerId>{LayerId{1}, LayerId{2}, LayerId{3}}));
  // Pointers are compared, so an equal copy of the layer would fail.
  EXPECT_EQ(actions::selected_layers_collect(picked, timeline).front(), timeline[2])
      << "shared, not copied";
}

TEST(ActionLists, TweenStatesNeedAKeyOnEveryLayer) {
  auto classic = fx::layer(1, "Classic");
  classic->keys[0] = fx::key({});
  classic->keys[0]->tween = Tween{TweenKind::Classic, {}, {}};
  auto shape = fx::layer(2, "Shape");
  shape->keys[0] = fx::key({});
  shape->keys[0]->tween = Tween{TweenKind::Shape, {}, {}};
  auto plain = fx::layer(3, "Plain", LayerKind::Normal, 2);
  plain->keys[0] = fx::key({});
  // Frame 1 has no key of its own; the states come from the keys at frame 0 that still hold there.
  EXPECT_EQ(actions::key_tween_states({classic, shape, plain}, 1),
            (std::vector<actions::KeyTween>{actions::KeyTween::Classic, actions::KeyTween::Shape,
                                            actions::KeyTween::None}));
  // One layer without a key at the frame voids the whole answer instead of shortening the list.
  EXPECT_EQ(actions::key_tween_states({classic, shape, plain}, 5), std::nullopt)
      << "Plain ends at frame 2";
  // With no layers there is none that lacks a key, hence an empty list and not nullopt.
  EXPECT_EQ(actions::key_tween_states({}, 5), std::vector<actions::KeyTween>{});
  // Pins the number, so that reordering the enumerators is noticed.
  EXPECT_EQ(static_cast<int>(actions::KeyTween::None), 2);
}

TEST(ActionLists, CopiedLayerFramesFollowTheSelection) {
  const Document doc = fx::scene();
  const LayerId picked[] = {LayerId{1}, LayerId{42}};
  // The end is excluded: frames 4, 5 and 6 give a length of 7 − 4 = 3. Layer 42 does not exist and
  // adds no block.
  const auto blocks = actions::copy_selected_layer_frames(picked, doc.root.layers, 4, 7);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].len, 3u);
  ASSERT_EQ(blocks[0].keys.size(), 2u) << "the held frame 5, then the key at 6";
  // Key positions count from the block's start: the key at index 5, less 4, lands at 1. The
  // message above counts frames from one.
  EXPECT_EQ(blocks[0].keys[1].first, 1u);
  EXPECT_EQ(blocks[0].keys[1].second.label, "middle");
}

TEST(ActionLists, ElementsOfTheKey) {
  Document doc = fx::scene();
  // Copying the list copies pointers, so the first two entries are still the scene's own elements;
  // the link below is set on the newly added instance only.
  ElementList key = doc.root.layers[0]->keys.at(0)->elements;  // E10, E11
  key.push_back(fx::instance(13, 30));
  std::get<SymbolInstance>(key.back()->type).link = 7;
  key.push_back(fx::raster(14));
  const ElementId picked[] = {ElementId{14}, ElementId{13}, ElementId{10}};

  const ElementList targets = actions::target_elements_collect(key, picked);
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], key[0]) << "drawing order, the key's own records";
  EXPECT_EQ(targets[2], key[3]);
  EXPECT_TRUE(actions::target_elements_collect(key, {}).empty());
  EXPECT_EQ(actions::key_element_ids(key),
            (std::vector<ElementId>{ElementId{10}, ElementId{11}, ElementId{13}, ElementId{14}}));

  // These are values, not pointers, so the link can be cleared in the copy without touching the
  // key. The instance is second because the key's order gives 10, 13, 14.
  std::vector<Element> copies = actions::copy_selected_elements(key, picked);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(std::get<SymbolInstance>(copies[1].type).link, 0u) << "a copy is paired with no tween";
  EXPECT_EQ(std::get<SymbolInstance>(key[2]->type).link, 7u) << "the key keeps its link";
  EXPECT_TRUE(Element::eq(copies[0], *key[0]));
  const std::vector<Element> kept = actions::drop_raster_elements(std::move(copies));
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].id(), ElementId{13});
  EXPECT_TRUE(actions::drop_raster_elements({*fx::raster(1), *fx::raster(2)}).empty());
}

TEST(ActionLists, RemappedSelectionKeepsOrderAndLength) {
  // The repeated 3 must stay twice, and an id without an entry in the map, here 1, passes through
  // unchanged.
  const ElementId selected[] = {ElementId{3}, ElementId{1}, ElementId{3}};
  EXPECT_EQ(actions::remap_selection_ids(selected, {}),
            (std::vector<ElementId>{ElementId{3}, ElementId{1}, ElementId{3}}));
  const std::map<ElementId, ElementId> moved{{ElementId{3}, ElementId{30}}};
  EXPECT_EQ(actions::remap_selection_ids(selected, moved),
            (std::vector<ElementId>{ElementId{30}, ElementId{1}, ElementId{30}}));
}

TEST(ActionLists, ImportedPathsAreNumberedFromOne) {
  const auto numbered = actions::number_imported_paths({VectorPath{}, VectorPath{}, VectorPath{}});
  ASSERT_EQ(numbered.size(), 3u);
  for (std::size_t i = 0; i < numbered.size(); ++i) EXPECT_EQ(numbered[i].id, ElementId{i + 1});
}

TEST(ActionLists, SessionsWithUnsavedChanges) {
  std::vector<doc::DocSession> sessions;
  sessions.emplace_back(fx::scene(), std::nullopt);
  sessions.emplace_back(fx::scene(), std::nullopt);
  sessions.emplace_back(fx::scene(), std::nullopt);
  // There are two ways to be unsaved: this session is changed by a command, while the next merely
  // has no saved revision and so keeps its name.
  ASSERT_TRUE(sessions[1].apply_command(Command::DocumentRename{"Scene 2"}));
  sessions[2].history.set_saved_revision(std::nullopt);
  EXPECT_EQ(actions::dirty_session_indexes(sessions), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(actions::unsaved_document_names(sessions, false),
            (std::vector<std::string>{"Scene 2 \u2022", "Scene \u2022"}));
  EXPECT_EQ(actions::unsaved_document_names(sessions, true),
            (std::vector<std::string>{"Scene 2", "Scene"}));
  EXPECT_EQ(actions::exit_entries_collect(sessions),
            (std::vector<std::string>{sessions[0].session_id, sessions[1].session_id,
                                      sessions[2].session_id}));
  EXPECT_TRUE(actions::dirty_session_indexes(std::span(sessions).first(1)).empty());
}

TEST(ActionLists, DroppedPathsAndSaveWarnings) {
  const std::filesystem::path dropped[] = {"/films/a.kinu", "", "/films/b.png"};
  EXPECT_EQ(actions::dropped_file_paths(dropped),
            (std::vector<std::filesystem::path>{"/films/a.kinu", "/films/b.png"}));
  EXPECT_EQ(actions::save_warning_collect(true, true),
            (std::vector<std::string>{"blend modes", "ruler guides"}));
  EXPECT_EQ(actions::save_warning_collect(false, true), (std::vector<std::string>{"ruler guides"}));
  EXPECT_TRUE(actions::save_warning_collect(false, false).empty());
}

TEST(ActionLists, CameraRepairListsTheFramesThatMove) {
  Document current = fx::scene();
  auto camera = fx::layer(8, "Camera", LayerKind::Camera, 6);
  camera->keys[0] = fx::key({});
  camera->keys[0]->camera = CameraState{100, 50, 2, 0};
  camera->keys[3] = fx::key({});  // from an older version: shows the whole stage
  current.root.layers.push_back(camera);
  const CameraState fallback{320, 240, 1, 0};
  // Comparing a document with itself moves no frame, even though the key at 3 has no view of its
  // own.
  EXPECT_TRUE(actions::camera_repair_collect(current, current, fallback, 6).empty());

  Document repaired = current;
  ASSERT_TRUE(repaired.apply(Command::CameraRepairViews{CameraRepairHow::HoldBefore}));
  // Holding the view before gives frames 3 to 5 the view of the key at 0; frames 0 to 2 showed it
  // already.
  EXPECT_EQ(actions::camera_repair_collect(current, repaired, fallback, 6),
            (std::vector<std::uint32_t>{3, 4, 5}));
  // The last argument is an exclusive end, so a limit of 4 leaves only frame 3.
  EXPECT_EQ(actions::camera_repair_collect(current, repaired, fallback, 4),
            (std::vector<std::uint32_t>{3}));
}

TEST(ActionLists, WarningsBecomeSentences) {
  // Seven entries give five sentences, since the blank and the empty one are dropped.
  const std::vector<std::string> warnings{"  layer hidden ", "Done!",    "Wait\u2026", "   ", "",
                                          "\u00dfig",        "ok?\u00a0"};
  EXPECT_EQ(actions::warning_sentences_collect(warnings),
            (std::vector<std::string>{"Layer hidden.", "Done!", "Wait\u2026", "SSig.", "Ok?"}))
      << "upper case may be longer than the letter; no-break space is white space";
}

// The open and recovery reports: the raw warnings made sentences by the one rule, then counted.
TEST(ActionLists, MessageWithWarningsTrimsCapitalisesEndsAndCounts) {
  // The count follows the cleaned list: a warning and an empty string still read as one warning,
  // and when nothing is left there is no message at all.
  const struct {
    const char* name;
    std::vector<std::string> warnings;
    std::optional<std::string> message;
  } cases[] = {
      {"spaces round one, and an empty one",
       {" missing font ", ""},
       "T with a warning: Missing font."},
      {"two, one with its own mark", {"x", "y!"}, "T with 2 warnings: X. Y!"},
      {"an ellipsis and a question", {"done\u2026", "why?"}, "T with 2 warnings: Done\u2026 Why?"},
      {"only white space", {" ", "", "\t"}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(actions::message_with_warnings("T", c.warnings), c.message);
  }
}

TEST(ActionLists, CommandScriptLines) {
  const std::vector<std::string> more{"applied 3 commands", "  "};
  // The blank line before "third" and the blank extra entry vanish, and a line that already ends
  // in a full stop gets no second one.
  EXPECT_EQ(
      actions::command_script_lines_collect(std::string("first line\r\nsecond.\n\nthird"), more),
      (std::vector<std::string>{"first line.", "second.", "third.", "applied 3 commands."}))
      << "no upper-casing here";
  EXPECT_EQ(actions::command_script_lines_collect(std::nullopt, more),
            (std::vector<std::string>{"applied 3 commands."}));
  EXPECT_EQ(actions::command_script_lines_collect(std::string("a\rb"), {}),
            (std::vector<std::string>{"a\rb."}))
      << "a carriage return counts only before a line feed";
}

TEST(ActionLists, DistinctMessagesKeepTheFirstOfEach) {
  // The empty string is a value like the others and is kept once.
  const std::vector<std::string> texts{"A", "B", "A", "", "B", ""};
  EXPECT_EQ(actions::distinct_messages(texts), (std::vector<std::string>{"A", "B", ""}));
}

}  // namespace
}  // namespace kinu::app
