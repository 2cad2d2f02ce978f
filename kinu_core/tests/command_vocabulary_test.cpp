// The command vocabulary, the execution frame of Document::apply, batches and the shared checks.
#include "command_checks.hpp"
#include "command_fixture.hpp"
#include "validate.hpp"

#include <set>
#include <string>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Copy;
using fixture::expect_refusal;
using fixture::ids;

// The indices pin positions counted from 0, so a kind added or moved in the middle shifts every
// later name and fails here. Adding one means updating these numbers along with the list.
TEST(CommandVocabulary, WireNamesInDeclarationOrder) {
  const auto names = command_wire_names();
  // ASSERT rather than EXPECT, because the checks below index up to 70 and a shorter list has to
  // end the test first.
  ASSERT_EQ(names.size(), command_kind_count);
  EXPECT_EQ(names[0], "document.rename");
  EXPECT_EQ(names[13], "timeline.insert_frames");
  EXPECT_EQ(names[47], "fill.bucket");
  EXPECT_EQ(names[48], "fill.region");
  EXPECT_EQ(names[66], "camera.repair_views");
  EXPECT_EQ(names[70], "batch");
  // A set drops repeated names, so an equal size proves that no two kinds share a wire name.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), command_kind_count);

  const Command set_parent = Command::LayerSetParent{};
  EXPECT_EQ(set_parent.index(), 10u);
  EXPECT_EQ(set_parent.wire_name(), "layer.set_parent");
  EXPECT_EQ(set_parent.field_count(), 3u);
  EXPECT_EQ(Command(Command::InstanceSet{}).field_count(), 11u);
  EXPECT_EQ(Command(Command::AudioSetClip{}).field_count(), 9u);
}

// A label depends on the command's values as well as its kind: whether a parent, path or tween is
// present, which role or align operation is set, and how the blank, overwrite and erase flags
// stand. A batch returns its own text unchanged, which is empty if none was given. PaintBucket and
// FillRegion share one label, so a label cannot serve to identify a kind; the wire name does that.
TEST(CommandVocabulary, Labels) {
  Command::RasterStroke erase;
  erase.brush.erase = true;
  Command::ElementAlign align;
  align.op = AlignOp::MatchSize;
  Command::TweenSetMotionPath with_path;
  // A default-constructed path still counts as a path. Its presence, not its content, turns
  // "Remove Motion Path" into "Motion Path"; the tween below works the same way.
  with_path.path = MotionPath{};
  Command::TweenSet with_tween;
  with_tween.tween = Tween{};

  struct Case {
    const char* name;
    Command command;
    std::string label;
  };
  const Case cases[] = {
      {"fixed", Command::DocumentRename{"x"}, "Rename Document"},
      {"set parent with a parent", Command::LayerSetParent{{}, LayerId{1}, LayerId{2}},
       "Move Layer Into"},
      {"set parent without", Command::LayerSetParent{{}, LayerId{1}, std::nullopt},
       "Move Layer Out"},
      {"role normal", Command::LayerSetRole{{}, LayerId{1}, LayerRole::Normal}, "Normal Layer"},
      {"role mask", Command::LayerSetRole{{}, LayerId{1}, LayerRole::Mask}, "Mask Layer"},
      {"role guide", Command::LayerSetRole{{}, LayerId{1}, LayerRole::Guide}, "Guide Layer"},
      {"keyframe", Command::InsertKeyframe{{}, {}, 0, false}, "Insert Keyframe"},
      {"blank keyframe", Command::InsertKeyframe{{}, {}, 0, true}, "Insert Blank Keyframe"},
      {"convert", Command::ConvertToKeyframes{{}, {}, 0, 1, false}, "Convert to Keyframes"},
      {"convert blank", Command::ConvertToKeyframes{{}, {}, 0, 1, true},
       "Convert to Blank Keyframes"},
      {"paste", Command::PasteFrames{{}, {}, 0, {}, false, true}, "Paste Frames"},
      {"paste overwrite", Command::PasteFrames{{}, {}, 0, {}, true, false},
       "Paste and Overwrite Frames"},
      {"motion path removed", Command::TweenSetMotionPath{}, "Remove Motion Path"},
      {"motion path", with_path, "Motion Path"},
      {"tween removed", Command::TweenSet{}, "Remove Tween"},
      {"tween", with_tween, "Set Tween"},
      {"raster paint", Command::RasterStroke{}, "Raster Paint"},
      {"raster erase", erase, "Raster Erase"},
      {"align", align, "Match Width and Height"},
      {"bucket", Command::PaintBucket{}, "Paint Bucket"},
      {"region", Command::FillRegion{}, "Paint Bucket"},
      {"batch", Command::Batch{"Run Command 'a.json'", {}}, "Run Command 'a.json'"},
      {"batch without label", Command::Batch{}, ""},
      {"last audio kind", Command::AudioRemoveClip{}, "Remove Audio"},
  };
  // EXPECT lets the loop go on after a wrong row, and the trace names the row in the failure
  // message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command.label(), c.label);
  }
  // The free function gives the text for an align operation without a command around it, as the
  // align row gets through ElementAlign.
  EXPECT_EQ(label(AlignOp::Left), "Align Left Edge");
  EXPECT_EQ(label(AlignOp::SpaceVertically), "Space Evenly Vertically");
}

// The extent is one past the last frame a command reaches, which makes it comparable with a
// timeline length: a single frame 7 gives 8, and a range gives its exclusive end. Kinds that
// report no extent give nullopt, and so pass the frame limit in the tests further down.
TEST(CommandVocabulary, FrameExtent) {
  // Two lengths, so that the paste row shows the longest layer deciding: pasting at 10 gives 10 +
  // 9 = 19, not 10 + 4.
  FramesClip clip;
  clip.layers.resize(2);
  clip.layers[0].len = 4;
  clip.layers[1].len = 9;
  struct Case {
    const char* name;
    Command command;
    // Sixty-four bits are needed because the sum of two 32-bit values may exceed 32 bits, as
    // 4,294,967,295 + 4,294,967,295 = 8,589,934,590 does in the first row. A wrapped sum could
    // slip under the limit.
    std::optional<std::uint64_t> extent;
  };
  // A move reaches the larger of its source end and its target plus the moved length: 10..20 to 30
  // gives 30 + 10 = 40, to 0 gives 20, and a reversed range counts as length 0, leaving 30. A span
  // end never gives less than its key's own frame, so key 3 with end 1 gives 4. Removing frames
  // ignores the count, since only the start has to be within reach. A batch reports nothing even
  // when a member lies far out.
  const Case cases[] = {
      {"insert frames", Command::InsertFrames{{}, {}, 4'294'967'295u, 4'294'967'295u},
       8'589'934'590u},
      {"remove frames", Command::RemoveFrames{{}, {}, 7, 50}, 8},
      {"insert keyframe", Command::InsertKeyframe{{}, {}, 7, false}, 8},
      {"clear keyframe without end", Command::ClearKeyframe{{}, {}, 7, std::nullopt}, 8},
      {"clear keyframe with end", Command::ClearKeyframe{{}, {}, 7, 3}, 3},
      {"convert", Command::ConvertToKeyframes{{}, {}, 2, 12, false}, 12},
      {"clear frames", Command::ClearFrames{{}, {}, 2, 12}, 12},
      {"reverse", Command::ReverseFrames{{}, {}, 2, 12}, 12},
      {"paste: longest clip layer", Command::PasteFrames{{}, {}, 10, clip, false, false}, 19},
      {"paste without clip layers", Command::PasteFrames{{}, {}, 10, {}, false, false}, 10},
      {"move later", Command::MoveFrames{{}, {}, 10, 20, {}, 30}, 40},
      {"move earlier", Command::MoveFrames{{}, {}, 10, 20, {}, 0}, 20},
      {"move with end before start", Command::MoveFrames{{}, {}, 20, 10, {}, 30}, 30},
      {"span end past the key", Command::SetSpanEnd{{}, LayerId{1}, 3, 9}, 9},
      {"span end before the key", Command::SetSpanEnd{{}, LayerId{1}, 3, 1}, 4},
      {"label", Command::SetLabel{{}, LayerId{1}, 41, "x"}, 42},
      {"drawing", Command::BrushStroke{{}, LayerId{1}, 41, {}, {}}, 42},
      {"camera", Command::CameraSet{LayerId{1}, 41, {}}, 42},
      {"part selection", Command::SelectPart{{}, LayerId{1}, 41, {0, 0}, {1, 1}}, std::nullopt},
      {"part selection at the limit",
       Command::SelectPart{{}, LayerId{1}, 1'000'000, {0, 0}, {1, 1}}, std::nullopt},
      {"stage", Command::StageSetSize{1, 1}, std::nullopt},
      {"layer", Command::LayerDuplicate{{}, LayerId{1}}, std::nullopt},
      {"audio", Command::AudioPlaceClip{LayerId{1}, AssetId{2}, 4'000'000}, std::nullopt},
      {"batch", Command::Batch{"x", {Command::SetLabel{{}, LayerId{1}, 5'000'000, ""}}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command.frame_extent(), c.extent);
  }
}

// The limit applies to the extent, so an extent of 1,000,000 is still accepted. Frames are
// numbered from 0 in commands, which makes 999,999 the last usable one, shown to the user as frame
// 1000000.
const CoreError frame_limit_refusal =
    CoreError::invalid("Frame numbers are limited to 1000000 (about 11 hours at 24 fps).");

TEST(CommandFrame, FrameLimitComesFirst) {
  // The lambda makes a new scene on each call, so a check that builds its own document does not
  // see edits left by an earlier one.
  const fixture::Build build = [] { return fixture::scene(); };
  // One below the limit passes the extent check and reaches the kind's own check.
  expect_refusal(
      build, Command::SetLabel{{}, LayerId{1}, 999'999, "x"},
      CoreError::invalid("Frame labels belong to keyframes; frame 1000000 is not a keyframe."));
  // At the limit it is refused before the timeline or the layer is looked up, and before the
  // kinds whose execution is not available.
  expect_refusal(build,
                 Command::SetLabel{TimelineRef::of(SymbolId{999}), LayerId{77}, 1'000'000, "x"},
                 frame_limit_refusal);
  expect_refusal(build, Command::BrushStroke{{}, LayerId{77}, 1'000'000, {}, {}},
                 frame_limit_refusal);

  // Ten frames below the limit: ten more frames fit, eleven do not.
  const Document longer = apply_ok(build, Command::InsertFrames{{}, ids({1}), 999'990, 10});
  // The layer has only 10 frames at first, yet ends at 1,000,000 rather than 20: inserting beyond
  // the end also extends the layer up to the insertion point.
  EXPECT_EQ(fixture::layer_of(longer, 1).length, 1'000'000u);
  expect_refusal(build, Command::InsertFrames{{}, ids({1}), 999'990, 11}, frame_limit_refusal);
  // A range's exclusive end is its extent, so 1,000,001 is refused although the range starts at
  // frame 5.
  expect_refusal(build, Command::ClearFrames{{}, ids({1}), 5, 1'000'001}, frame_limit_refusal);
  // A part selection has no extent: at frame 1,000,000 it meets the layer's own frame check.
  expect_refusal(
      build, Command::SelectPart{{}, LayerId{1}, 1'000'000, {0, 0}, {10, 10}},
      CoreError::invalid("Layer 'Ink' has no frame 1000001 (it has 10 frame(s)). Insert a frame or "
                         "keyframe there first."));
}

// The timeline is resolved before the layers. Layer 1 exists in the scene's root, but the error
// names the symbol, and an empty layer list does not skip the lookup either.
TEST(CommandFrame, TimelineOfAMissingSymbol) {
  const fixture::Build build = [] { return fixture::scene(); };
  expect_refusal(build, Command::LayerRename{TimelineRef::of(SymbolId{77}), LayerId{1}, "x"},
                 CoreError::not_found("symbol S77"));
  expect_refusal(build, Command::InsertFrames{TimelineRef::of(SymbolId{77}), {}, 0, 1},
                 CoreError::not_found("symbol S77"));
}

// A batch runs its members in order on the document it is given and returns at the first failure
// without undoing the earlier ones. A caller that needs all or nothing has to apply it to a copy
// and drop that copy on refusal, which is why these checks pass Copy::MayChange.
TEST(CommandBatch, StopsAtTheFirstFailureAndNamesIt) {
  const fixture::Build build = [] { return fixture::scene(); };
  const Command batch = Command::Batch{"Three",
                                       {
                                           Command::DocumentRename{"First"},
                                           Command::StageSetSize{0, 100},
                                           Command::DocumentRename{"Third"},
                                       }};
  // Steps count from 1 and the brackets hold the failing member's label, so the member at index 1
  // reads "Step 2 (Stage Size)". The width 0 is what breaks the stage's range.
  expect_refusal(
      build, batch,
      CoreError::invalid("Step 2 (Stage Size): Stage size must be between 1 and 16384 pixels."),
      Copy::MayChange);
  // The refusal itself is checked above; this second run is only for the state the batch leaves
  // behind.
  Document work = build();
  (void)work.apply(batch);
  EXPECT_EQ(work.name, "First") << "the first member ran, the third did not";

  // Errors other than Invalid pass unwrapped.
  expect_refusal(
      build,
      Command::Batch{
          "x", {Command::DocumentRename{"First"}, Command::LayerRename{{}, LayerId{77}, "y"}}},
      CoreError::not_found("layer L77"), Copy::MayChange);
  // A nested batch is wrapped once per level.
  expect_refusal(
      build,
      Command::Batch{
          "Outer",
          {Command::Batch{"Inner", {Command::DocumentRename{"a"}, Command::StageSetSize{1, 0}}}}},
      CoreError::invalid(
          "Step 1 (Inner): Step 2 (Stage Size): Stage size must be between 1 and 16384 "
          "pixels."),
      Copy::MayChange);
}

// A successful batch gathers the created ids in member order and joins the members' messages with
// a newline. Members without a message, here the two creations, add no blank line.
TEST(CommandBatch, JoinsOutcomes) {
  const fixture::Build build = [] {
    Document doc = fixture::scene();
    auto folder = fixture::layer(6, "Group", LayerKind::Folder);
    doc.root.layers.push_back(folder);
    auto child = fixture::layer(7, "Child");
    // Without a child in the folder, the deletion would have nothing to move out and would not
    // produce the first line of the expected message.
    child->parent = LayerId{6};
    doc.root.layers.push_back(child);
    return doc;
  };
  ApplyOutcome expected;
  expected.created = {AnyId::of(LayerId{100}), AnyId::of(LayerId{101})};
  expected.message =
      "1 layer(s) moved out of the deleted folder.\nRe-timed keyframes from 24 to 12 fps; audio keeps "
      "its time positions.";
  const Document done =
      apply_ok(build,
               Command::Batch{"Many",
                              {
                                  Command::LayerCreate{},
                                  Command::LayerDelete{{}, LayerId{6}},
                                  Command::LayerCreate{{}, "Named", LayerKind::Raster, 99},
                                  Command::SetFps{Fps{12, 1}, true},
                              }},
               expected);
  // The deletion removes "Group" but keeps "Child". Index 99 lies past the end of the list, so
  // "Named" lands last instead of being refused, while the default creation goes to the front.
  EXPECT_EQ(fixture::layer_names(done.root.layers),
            (std::vector<std::string>{"Layer 1", "Ink", "Paint", "Sound", "Child", "Named"}));
  // Only the two creations take ids, 100 and 101; deleting the folder and re-timing use none.
  EXPECT_EQ(done.next_id, 102u);

  // An empty batch succeeds and leaves the document equal to a newly built one.
  const Document same = apply_ok(build, Command::Batch{"Nothing", {}});
  EXPECT_TRUE(Document::eq(same, build()));
}

// A table row's expected result: the accepted text, or the sentence of an Invalid refusal.
using TextResult = std::expected<std::string, std::string>;

// Inside this helper a failed ASSERT returns from the helper alone, so the calling loop still goes
// on to its next row. Comparing with CoreError::invalid checks the kind of error as well as its
// sentence.
void expect_text_result(const std::expected<std::string, CoreError>& result,
                        const TextResult& expected) {
  if (expected) {
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(*result, *expected);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::invalid(expected.error()));
  }
}

// Trimming comes before the checks, so 200 characters with spaces around them pass. It covers
// Unicode white space too: U+0085 is a C1 control, yet at the end of a name it is trimmed, while
// U+0090 in the middle is refused.
TEST(SharedChecks, Names) {
  const std::string two_hundred(200, 'n');
  // The limit counts characters, not bytes: these 200 take two bytes each in UTF-8, 400 in all.
  // The loop is needed because the fill constructor repeats a single char.
  const std::string two_hundred_wide = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\u00e9";
    return s;
  }();
  const std::string too_long =
      "Layer name must be at most 200 characters without control characters.";
  struct Case {
    const char* name;
    std::string text;
    TextResult result;
  };
  // The escape in "In\x7fk" ends at k, which is no hex digit. A following letter from a to f would
  // be read into the escape, so such a row would need a split literal.
  const Case cases[] = {
      {"trimmed", "  Ink \t", "Ink"},
      {"wide white space trimmed", "\u3000Ink\u00a0\u0085", "Ink"},
      {"200 characters", two_hundred, two_hundred},
      {"200 two-byte characters", two_hundred_wide, two_hundred_wide},
      {"200 after trimming", "  " + two_hundred + "  ", two_hundred},
      {"201 characters", two_hundred + "n", std::unexpected(too_long)},
      {"tab inside", "In\tk", std::unexpected(too_long)},
      {"delete character", "In\x7fk", std::unexpected(too_long)},
      {"C1 control", "In\u0090k", std::unexpected(too_long)},
      {"above the C1 range", "In\u00a9k", "In\u00a9k"},
      {"empty", "", std::unexpected("Layer name cannot be empty.")},
      {"spaces only", " \u2003 ", std::unexpected("Layer name cannot be empty.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_text_result(validate_name(c.text, "Layer name"), c.result);
  }
}

// The path is split at slashes, each piece is trimmed, blank pieces are dropped and the rest
// joined with single slashes: " Props /   /" becomes "Props", and a lone slash becomes an empty
// path, which is accepted. The limit of 100 holds for each piece, not the whole, so 100 characters
// plus "/y" pass. One bad piece refuses the whole path.
TEST(SharedChecks, FolderPaths) {
  const std::string refusal =
      "Folder names must be at most 100 characters without control characters.";
  struct Case {
    const char* name;
    std::string text;
    TextResult result;
  };
  const Case cases[] = {
      {"pieces trimmed", "  Characters / Heroes  ", "Characters/Heroes"},
      {"spaces-only piece and trailing slash", " Props /   /", "Props"},
      {"double slash", "a//b", "a/b"},
      {"lone slash", "/", ""},
      {"empty", "", ""},
      {"100 characters", std::string(100, 'x') + "/y", std::string(100, 'x') + "/y"},
      {"101 characters", "y/" + std::string(101, 'x'), std::unexpected(refusal)},
      {"control character", "a/b\nc", std::unexpected(refusal)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_text_result(normalise_folder_path(c.text), c.result);
  }

  // The position is passed by reference and moves on with each call, so it starts at 0 and belongs
  // to one path. The blank piece between the slashes is skipped rather than returned, and nullopt
  // marks the end.
  std::size_t pos = 0;
  const std::string_view path = "  a / /b";
  EXPECT_EQ(next_folder_segment(path, pos), "a");
  EXPECT_EQ(next_folder_segment(path, pos), "b");
  EXPECT_EQ(next_folder_segment(path, pos), std::nullopt);
}

TEST(SharedChecks, FrameCountsAndRanges) {
  const std::string count = "Frame count must be between 1 and 100000.";
  EXPECT_EQ(check_frame_count(0).error(), CoreError::invalid(count));
  EXPECT_EQ(check_frame_count(100'001).error(), CoreError::invalid(count));
  EXPECT_TRUE(check_frame_count(1));
  EXPECT_TRUE(check_frame_count(100'000));
  EXPECT_EQ(check_frame_range(5, 5).error(), CoreError::invalid("The frame range is empty."));
  EXPECT_EQ(check_frame_range(6, 5).error(), CoreError::invalid("The frame range is empty."));
  EXPECT_TRUE(check_frame_range(5, 6));
}

// Only finiteness is judged, not whether a value is sensible. One infinite entry in the effect or
// one infinite Bezier value is enough, and Hold passes.
TEST(SharedChecks, NonFiniteEffectsAndEases) {
  ColorFx fx;
  EXPECT_FALSE(has_non_finite(fx));
  fx.add[3] = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(has_non_finite(fx));

  EXPECT_FALSE(has_non_finite(Ease{Ease::Classic{-100.0f}}));
  EXPECT_TRUE(has_non_finite(Ease{Ease::Classic{std::numeric_limits<float>::quiet_NaN()}}));
  EXPECT_TRUE(has_non_finite(Ease{Ease::Bezier{0, 0, std::numeric_limits<float>::infinity(), 1}}));
  EXPECT_FALSE(has_non_finite(Ease{Ease::Hold{}}));
}

}  // namespace
}  // namespace kinu::core
