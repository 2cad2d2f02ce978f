// One command script that uses every command kind, read from a file and applied to a new
// document step by step and then as one batch, as Run Command does.
#include "command.hpp"
#include "script.hpp"
#include "validate.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

// Ids follow the document's counter: a new document holds layer 1 and hands out 2, 3, … in
// creation order. Layers: 2 "Ink", 3 "Notes", 4 "Group", 5 the copy of Notes (deleted),
// 12 "Paint", 31 "Sound", 34 "Camera". On Ink: 6 the brush stroke, 7 the rectangle, 8 the
// ellipse, 9 the star, 10 the added line (made into "Squiggle"), 11 the added triangle (replaced,
// then deleted). Symbols: 14 "Squiggle" (its layer 15, instance 16), 23 "Blank" (layer 24,
// instance 25), 26 its copy (deleted). Assets: 28 the tile (bitmap 29), 30 the tone (clips 32
// and 33), 35 the spare one the batch adds and deletes.
constexpr const char* every_kind_script = R"json({"commands": [
  {"cmd":"document.rename","name":"Every kind"},
  {"cmd":"stage.set_size","width":800,"height":600},
  {"cmd":"stage.set_background","color":"#f0f0f0"},
  {"cmd":"stage.set_guides","guides":[{"axis":"vertical","pos":400.0},{"axis":"horizontal","pos":300.0}]},
  {"cmd":"timeline.set_fps","fps":{"num":30,"den":1},"scale_spans":false},

  {"cmd":"layer.create","tl":"root","name":"Ink","kind":"normal","index":null},
  {"cmd":"layer.create","tl":"root","name":"Scratch","kind":"normal","index":null},
  {"cmd":"layer.rename","tl":"root","layer":3,"name":"Notes"},
  {"cmd":"layer.reorder","tl":"root","layer":3,"to_index":0},
  {"cmd":"layer.set_props","tl":"root","layer":3,"visible":null,"locked":null,"outline":true,"color":"#00ff00","muted":null,"solo":null},
  {"cmd":"layer.create","tl":"root","name":"Group","kind":"folder","index":null},
  {"cmd":"layer.set_parent","tl":"root","layer":3,"parent":4},
  {"cmd":"layer.set_role","tl":"root","layer":3,"role":"guide"},
  {"cmd":"layer.duplicate","tl":"root","layer":3},
  {"cmd":"layer.delete","tl":"root","layer":5},

  {"cmd":"timeline.insert_frames","tl":"root","layers":[1],"at":0,"count":10},
  {"cmd":"timeline.remove_frames","tl":"root","layers":[1],"start":8,"count":2},
  {"cmd":"timeline.insert_keyframe","tl":"root","layers":[1],"at":2,"blank":false},
  {"cmd":"timeline.clear_keyframe","tl":"root","layers":[1],"at":2},
  {"cmd":"timeline.convert_to_keyframes","tl":"root","layers":[1],"start":3,"end":5,"blank":true},
  {"cmd":"timeline.clear_frames","tl":"root","layers":[1],"start":3,"end":5},
  {"cmd":"timeline.paste_frames","tl":"root","layers":[1],"at":6,"clip":{"layers":[{"keys":[[0,{"elements":[]}]],"len":2}]},"overwrite":true,"hold":false},
  {"cmd":"timeline.move_frames","tl":"root","layers":[1],"start":6,"end":8,"to_layers":[3],"to":0},
  {"cmd":"timeline.reverse_frames","tl":"root","layers":[1],"start":0,"end":4},
  {"cmd":"timeline.set_span_end","tl":"root","layer":1,"key":0,"end":3},
  {"cmd":"timeline.set_label","tl":"root","layer":1,"frame":0,"label":"start"},

  {"cmd":"draw.brush_stroke","tl":"root","layer":2,"frame":0,"brush":{"size":4.0,"color":"#202020"},
   "samples":[[100.0,100.0,0.5,0.0,0.0,0.0],[140.0,102.0,0.7,0.0,0.0,16.0],[180.0,104.0,0.9,0.0,0.0,32.0],
              [220.0,102.0,0.8,0.0,0.0,48.0],[260.0,100.0,0.6,0.0,0.0,64.0],[300.0,98.0,0.5,0.0,0.0,80.0]]},
  {"cmd":"draw.shape","tl":"root","layer":2,"frame":0,"shape":{"shape":"rectangle","rect":{"x0":100.0,"y0":200.0,"x1":300.0,"y1":400.0}},
   "stroke":{"paint":{"kind":"solid","color":"#000000"},"width":2.0},"fill":null},
  {"cmd":"fill.bucket","tl":"root","layer":2,"frame":0,"at":[200.0,300.0],"paint":{"kind":"solid","color":"#3366cc"}},
  {"cmd":"fill.region","tl":"root","layer":2,"frame":0,"at":[200.0,300.0],"paint":{"kind":"solid","color":"#cc6633"},"gap":0.0,"sample":"layer"},
  {"cmd":"draw.erase","tl":"root","layer":2,"frame":0,"points":[[200.0,104.0],[204.0,104.0]],"size":8.0,"mode":"normal"},
  {"cmd":"draw.select_part","tl":"root","layer":2,"frame":0,"from":[90.0,190.0],"to":[200.0,410.0]},
  {"cmd":"draw.shape","tl":"root","layer":2,"frame":0,"shape":{"shape":"ellipse","rect":{"x0":500.0,"y0":100.0,"x1":600.0,"y1":200.0}},
   "stroke":{"paint":{"kind":"solid","color":"#000000"},"width":3.0},"fill":null},
  {"cmd":"shape.convert_lines_to_fills","tl":"root","layer":2,"frame":0,"ids":[8]},
  {"cmd":"draw.shape","tl":"root","layer":2,"frame":0,"shape":{"shape":"polygon","center":[550.0,450.0],"radius":40.0,"sides":5,"rotation":0.0,"star_ratio":0.5},
   "stroke":null,"fill":{"kind":"solid","color":"#ffcc00"}},
  {"cmd":"draw.merge_down","tl":"root","layer":2,"frame":0,"ids":[9]},

  {"cmd":"element.add","tl":"root","layer":2,"frame":0,"element":{"type":"path","id":0,
   "contours":[{"closed":false,"nodes":[{"id":0,"p":[400.0,500.0]},{"id":1,"p":[450.0,520.0]},{"id":2,"p":[500.0,500.0]}]}],
   "stroke":{"paint":{"kind":"solid","color":"#008000"},"width":2.0}}},
  {"cmd":"element.add","tl":"root","layer":2,"frame":0,"element":{"type":"path","id":0,
   "contours":[{"closed":true,"nodes":[{"id":0,"p":[650.0,500.0]},{"id":1,"p":[700.0,500.0]},{"id":2,"p":[700.0,550.0]}]}],
   "fill":{"kind":"solid","color":"#800080"}}},
  {"cmd":"element.transform","tl":"root","layer":2,"frame":0,"ids":[11],"matrix":{"a":1.0,"b":0.0,"c":0.0,"d":1.0,"tx":10.0,"ty":-5.0}},
  {"cmd":"element.align","tl":"root","layer":2,"frame":0,"ids":[10,11],"op":"top","to_stage":false},
  {"cmd":"element.set_fill","tl":"root","layer":2,"frame":0,"ids":[11],"fill":{"kind":"solid","color":"#00ffff"}},
  {"cmd":"element.set_stroke","tl":"root","layer":2,"frame":0,"ids":[11],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1.0}},
  {"cmd":"element.arrange","tl":"root","layer":2,"frame":0,"ids":[11],"to":"back"},
  {"cmd":"path.edit_node","tl":"root","layer":2,"frame":0,"element":10,"node":1,"p":[450.0,540.0],"hi":null,"ho":null,"w":null},
  {"cmd":"path.insert_node","tl":"root","layer":2,"frame":0,"element":10,"contour":0,"segment":0,"t":0.5},
  {"cmd":"path.delete_node","tl":"root","layer":2,"frame":0,"element":10,"node":1},
  {"cmd":"element.replace","tl":"root","layer":2,"frame":0,"element":{"type":"path","id":11,
   "contours":[{"closed":true,"nodes":[{"id":0,"p":[650.0,450.0]},{"id":1,"p":[720.0,450.0]},{"id":2,"p":[720.0,520.0]}]}],
   "fill":{"kind":"solid","color":"#ff00ff"}}},
  {"cmd":"element.delete","tl":"root","layer":2,"frame":0,"ids":[11]},

  {"cmd":"layer.create","tl":"root","name":"Paint","kind":"raster","index":null},
  {"cmd":"raster.stroke","tl":"root","layer":12,"frame":0,"brush":{"size":8.0,"color":"#ff0000"},
   "samples":[[50.0,50.0,1.0,0.0,0.0,0.0],[80.0,60.0,1.0,0.0,0.0,16.0],[110.0,50.0,1.0,0.0,0.0,32.0]]},
  {"cmd":"raster.fill","tl":"root","layer":12,"frame":0,"at":[400.0,400.0],"color":"#00ff0080","tolerance":0},

  {"cmd":"symbol.create_from_selection","tl":"root","layer":2,"frame":0,"ids":[10],"name":"Squiggle","kind":"graphic","registration":"center"},
  {"cmd":"timeline.set_label","tl":{"symbol":14},"layer":15,"frame":0,"label":"AI"},
  {"cmd":"lipsync.set_pose","tl":"root","layer":2,"frame":0,"label":"AI"},
  {"cmd":"instance.set","tl":"root","layer":2,"frame":0,"id":16,"xform":null,"pivot":null,"color":null,"loop_mode":"play_once","first_frame":0,"name":"mouth","symbol":null},
  {"cmd":"timeline.insert_keyframe","tl":"root","layers":[2],"at":10,"blank":false},
  {"cmd":"tween.set","tl":"root","layers":[2],"frame":0,"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"none"}}},
  {"cmd":"tween.set_motion_path","tl":"root","layer":2,"frame":0,"path":{"contour":{"closed":false,"nodes":[{"id":0,"p":[0.0,0.0]},{"id":1,"p":[100.0,50.0]}]},"orient":false}},
  {"cmd":"tween.motion_path_from_shape","tl":"root","layer":2,"frame":0,"source_layer":2,"element":8,"orient":true,"keep_shape":true},

  {"cmd":"symbol.create_empty","name":"Blank","kind":"movie_clip","folder":"parts"},
  {"cmd":"symbol.place_instance","tl":"root","layer":2,"frame":0,"symbol":23,"at":[600.0,300.0]},
  {"cmd":"symbol.rename","symbol":23,"name":"Spinner"},
  {"cmd":"symbol.set_kind","symbol":23,"kind":"graphic"},
  {"cmd":"symbol.set_folder","symbol":23,"folder":"parts/moving"},
  {"cmd":"symbol.duplicate","symbol":23,"name":null},
  {"cmd":"symbol.delete","symbol":26},

  {"cmd":"asset.add","asset":{"id":0,"name":"tile","folder":"","kind":{"type":"bitmap","width":4,"height":4},
   "sha256":"02a3e298f1533f62558c58e4c70edcab9af5a50d62d925fd5390942020fb0fb8","ext":"png","source_name":"tile.png"}},
  {"cmd":"asset.rename","asset":28,"name":"Tile"},
  {"cmd":"asset.set_folder","asset":28,"folder":"images"},
  {"cmd":"asset.relink","asset":28,"replacement":{"id":0,"name":"","folder":"","kind":{"type":"bitmap","width":8,"height":8},
   "sha256":"8e44791da59e41cd4bfe4c55d0f4a5144a90ce32b42f7809b65d4bd9f325a97a","ext":"png","source_name":"tile2.png"}},
  {"cmd":"bitmap.place","tl":"root","layer":2,"frame":0,"asset":28,"at":[20.0,20.0]},
  {"cmd":"element.set_blend","tl":"root","layer":2,"frame":0,"ids":[29,16],"blend":"multiply"},
  {"cmd":"asset.add","asset":{"id":0,"name":"tone","folder":"sounds","kind":{"type":"audio","sample_rate":48000,"channels":1,"frames":48000},
   "sha256":"d19d18a983a363cdce2d41623462760cd49b2b8f0694e2636037b5a10ee2e83d","ext":"wav","source_name":"tone.wav"}},
  {"cmd":"layer.create","tl":"root","name":"Sound","kind":"audio","index":null},
  {"cmd":"audio.place_clip","layer":31,"asset":30,"start":0},
  {"cmd":"audio.set_clip","layer":31,"clip":32,"start":null,"src_offset":null,"length":24000,"gain_db":-6.0,"fade_in":100,"fade_out":100,"muted":null},
  {"cmd":"audio.place_clip","layer":31,"asset":30,"start":48000},
  {"cmd":"audio.remove_clip","layer":31,"clip":33},

  {"cmd":"layer.create","tl":"root","name":"Camera","kind":"camera","index":null},
  {"cmd":"camera.set","layer":34,"frame":0,"state":{"x":400.0,"y":300.0,"zoom":1.5,"rot":10.0}},

  {"cmd":"batch","label":"Tidy up","commands":[
    {"cmd":"asset.add","asset":{"id":0,"name":"spare","folder":"","kind":{"type":"bitmap","width":4,"height":4},
     "sha256":"02a3e298f1533f62558c58e4c70edcab9af5a50d62d925fd5390942020fb0fb8","ext":"png","source_name":"tile.png"}},
    {"cmd":"asset.delete","asset":35}
  ]}
]})json";

// Kinds no script can apply to a document made by commands alone. "camera.repair_views" gives a
// view to camera keyframes that have none, and every command that makes a camera keyframe gives
// it a view, so on such a document it can only refuse ("nothing to repair"); it is exercised on
// documents as files bring them in command_camera_test.
constexpr std::array<std::string_view, 1> not_in_script{"camera.repair_views"};

// The media files the script's assets name: a script carries only their digests, so the bytes
// come from the files, as importing reads them. Each name's bytes hash to the digest in the script.
const std::map<std::string, Bytes>& media_files() {
  // Built on the first call and kept until the program ends, so callers can hold references and
  // iterators into it. The two tile files differ by one trailing byte, which is enough to give the
  // relinked bitmap a digest of its own. Changing any byte here means changing the matching sha256
  // in the script too.
  static const std::map<std::string, Bytes> files{
      {"tone.wav", {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}},
      {"tile.png",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, '\r', 'I', 'H', 'D', 'R'}},
      {"tile2.png",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, '\r', 'I', 'H', 'D', 'R', '2'}},
  };
  return files;
}

// Looks the file up by source_name, not by the asset's name: the script's relink replacement has
// an empty name, but its source_name is "tile2.png".
void attach_media(Asset& asset) {
  const auto found = media_files().find(asset.source_name);
  // Each asset gets its own copy of the bytes, so the static map is never shared with a document.
  // An asset whose source_name is not in the map keeps the content it had.
  if (found != media_files().end()) asset.content = std::make_shared<Bytes>(found->second);
}

// Fills in the bytes of whatever assets a command carries, changing the command in place. It has
// to run before the command is applied. A new command kind that carries an asset needs a branch
// here as well.
void attach_media(Command& command) {
  // A command holds one kind at a time and get_if gives null for the others, so at most one of the
  // three branches does anything.
  if (auto* add = std::get_if<Command::AssetAdd>(&command.kind)) attach_media(add->asset);
  if (auto* relink = std::get_if<Command::AssetRelink>(&command.kind))
    attach_media(relink->replacement);
  // Batches are walked to any depth. In this script that reaches the "spare" asset, which is added
  // inside the "Tidy up" batch and uses the bytes of tile.png.
  if (auto* batch = std::get_if<Command::Batch>(&command.kind)) {
    // The member is taken by non-const reference, since attaching to a copy would leave the batch
    // unchanged.
    for (Command& member : batch->commands) attach_media(member);
  }
}

// Gathers the kind indexes a command uses, including those nested in batches. Kinds used many
// times, such as layer.create, collapse to one entry because only presence matters.
void collect_kinds(const Command& command, std::set<std::size_t>& kinds) {
  // The command's own index goes in before its members are visited, so a batch counts as a use of
  // the batch kind itself.
  kinds.insert(command.index());
  if (const auto* batch = std::get_if<Command::Batch>(&command.kind)) {
    // Without this descent asset.delete would be reported as unused, because the script deletes an
    // asset only inside its batch.
    for (const Command& member : batch->commands) collect_kinds(member, kinds);
  }
}

// Gives the test a directory of its own under the system's temporary directory, so the script goes
// through a real file as it would for a user.
class ScriptEveryKind : public ::testing::Test {
 protected:
  // Set while the fixture is being constructed, which GoogleTest does before it calls SetUp, so
  // the path is ready when the directory is made.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kinu_every_kind_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // An existing directory is no error for create_directories, so one left by an interrupted run
  // does not make the set-up fail.
  void SetUp() override { std::filesystem::create_directories(dir); }
  // GoogleTest also runs this after a failed ASSERT has left the test body early, so the directory
  // goes away on failure too.
  void TearDown() override { std::filesystem::remove_all(dir); }
};

// Runs in stages that build on each other: read the script from disk, attach the media bytes,
// check that every kind is used or listed as left out, apply the steps one by one, validate the
// result, and finally apply everything as one batch and compare the two documents.
TEST_F(ScriptEveryKind, AppliesCleanlyToANewDocument) {
  const auto path = dir / "every kind.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back. Binary mode keeps the line ends as they are in the literal on
  // every platform.
  std::ofstream(path, std::ios::binary) << every_kind_script;
  auto commands = run_command_script(path);
  // Must be an ASSERT: the lines below dereference the result, which holds no commands if reading
  // or decoding failed.
  ASSERT_TRUE(commands) << commands.error();
  // Done once on the decoded list, before either run, so the single steps and the later batch work
  // from the same commands with the same bytes.
  for (Command& command : *commands) attach_media(command);

  std::set<std::size_t> kinds;
  for (const Command& command : *commands) collect_kinds(command, kinds);
  // Goes over all kinds the program knows, not just those found, so a newly added kind fails here
  // until the script uses it or it is listed as left out.
  for (std::size_t kind = 0; kind < command_kind_count; ++kind) {
    // Relies on the wire names being in the same order as the command's index, since the same
    // number is used for both.
    const std::string_view name = command_wire_names()[kind];
    const bool left_out =
        std::find(not_in_script.begin(), not_in_script.end(), name) != not_in_script.end();
    // For two bools "not equal" means exactly one is true. layer.create gives true and false and
    // passes, and camera.repair_views gives false and true and passes. A kind that is both used
    // and listed fails, and so does one that is neither, which also catches entries in the list
    // that are out of date.
    EXPECT_NE(kinds.contains(kind), left_out)
        << name << (left_out ? " is listed as left out but" : " is not") << " in the script";
  }

  // Rehearsed one step at a time, so that a refusal names its step.
  const Document fresh = Document::create("Untitled 1", 1280, 720, 24, 1);
  // The starting document itself stays untouched, so that the batch run below begins from the same
  // state and hands out the same ids.
  Document doc = fresh.clone();
  for (std::size_t i = 0; i < commands->size(); ++i) {
    const Command& command = (*commands)[i];
    // Each step is tried on a copy that replaces the document only after it succeeds, so doc
    // always holds the result of the last accepted step.
    Document work = doc.clone();
    auto outcome = work.apply(command);
    // Stops at the first refusal because later steps name ids handed out by earlier ones. If
    // creating "Ink" failed, for example, "Scratch" would take id 2 and the rename of layer 3
    // would fail for a misleading reason. Steps are counted from 1 in the message.
    ASSERT_TRUE(outcome) << "step " << i + 1 << " (" << command.label()
                         << "): " << outcome.error().display();
    // The copy is not needed again, so it is moved rather than cloned a second time.
    doc = std::move(work);
  }
  // Adds one failure for each problem found and carries on, so a single run shows all of them.
  for (const LoadProblem& problem : validate_document(doc)) ADD_FAILURE() << problem.text;
  // What the left-out repair would look for never arises from commands.
  Document repaired = doc.clone();
  // Tried on a clone because doc is still needed for the comparison at the end, and an unexpected
  // success must not alter it.
  const auto repair = repaired.apply(Command::CameraRepairViews{CameraRepairHow::WholeStage});
  // An ASSERT, since the error read next exists only if the command was refused.
  ASSERT_FALSE(repair);
  EXPECT_EQ(
      repair.error(),
      CoreError::invalid("No camera keyframe is missing a view: there is nothing to repair."));

  // Then the whole script as the one batch the history keeps, giving the same document.
  Document batched = fresh.clone();
  // The list is copied into the batch. As the script already ends with a batch, this also puts one
  // batch inside another.
  auto outcome = batched.apply(Command::Batch{"Run Command 'every kind.json'", *commands});
  ASSERT_TRUE(outcome) << outcome.error().display();
  // Holds only if both runs hand out the same ids, since the steps refer to layers, elements and
  // assets by number. A difference here means that some command behaves differently inside a batch
  // than on its own.
  EXPECT_TRUE(Document::eq_saved(batched, doc));
}

}  // namespace
}  // namespace kinu::core
