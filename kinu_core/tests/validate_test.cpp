// Load checks and the guide repair: every finding with its sentence and whether it blocks.
#include "validate.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Fills in each optional part, a stroke, a gradient fill and a pen sample, so that the shape cases
// can spoil one value without building the rest first.
SharedElement path_element(std::uint64_t id) {
  VectorPath path;
  path.id = ElementId{id};
  path.contours.push_back(
      Contour{{PathNode{0, {0, 0}, {}, {}, 1.0f}, PathNode{1, {10, 0}, {}, {}, 1.0f}}, false});
  path.stroke = StrokeStyle{};
  path.fill =
      Paint{Paint::Linear{{0, 0}, {10, 0}, {GradientStop{0.0f, {}}, GradientStop{1.0f, {}}}}};
  path.samples = std::make_shared<PenSamples>(PenSamples{{0, 0, 1.0f, 0, 0, 0}});
  return std::make_shared<Element>(Element{std::move(path)});
}

// Everything but the two ids stays at its default, which has to pass the checks by itself.
SharedElement instance_element(std::uint64_t id, std::uint64_t symbol) {
  SymbolInstance instance;
  instance.id = ElementId{id};
  instance.symbol = SymbolId{symbol};
  return std::make_shared<Element>(Element{instance});
}

SharedLayer layer(std::uint64_t id, std::string name, LayerKind kind = LayerKind::Normal,
                  std::uint32_t length = 10) {
  // Layer::create has to give a drawing layer its key at frame 0: callers reach for keys.at(0)
  // right away, and at() throws if it is absent.
  auto l = std::make_shared<Layer>(Layer::create(LayerId{id}, std::move(name), kind, {}, length));
  return l;
}

SharedAsset asset(std::uint64_t id, std::string name, AssetKind kind) {
  // The three bytes stand for the asset's data, whose absence would be a finding. The file name is
  // quoted in that warning.
  return std::make_shared<Asset>(Asset{AssetId{id}, std::move(name), "", kind, "", "wav",
                                       "beep.wav", std::make_shared<Bytes>(Bytes{1, 2, 3})});
}

// A document that passes every check: "Layer 1" (L1, path E2 at frame 0), symbol S3 "Ball" whose
// layer L4 "Inside" holds path E5, audio asset A6 "Beep", and audio layer L7 "Sound" with clip C8.
Document valid_document() {
  Document doc;
  doc.name = "Valid";
  // Ids must be above 0 and below this number. The document uses 1 to 8, which leaves room for the
  // ids the cases add.
  doc.next_id = 100;
  doc.stage.width = 640;
  doc.stage.height = 480;
  doc.stage.fps = Fps{24, 1};
  doc.stage.guides = {Guide{GuideAxis::Vertical, 100}};

  auto ink = layer(1, "Layer 1");
  ink->keys.at(0)->elements = {path_element(2)};
  doc.root.layers.push_back(ink);

  auto ball = std::make_shared<SymbolDef>();
  ball->id = SymbolId{3};
  ball->name = "Ball";
  auto inside = layer(4, "Inside");
  inside->keys.at(0)->elements = {path_element(5)};
  ball->timeline.layers.push_back(inside);
  // The map key has to equal the record's own id; a mismatch is a finding.
  doc.symbols[ball->id] = ball;

  doc.assets[AssetId{6}] = asset(6, "Beep", AssetKind{AssetKind::Audio{48000, 2, 4800}});
  // Length 0 and no keys, because keyframes on an audio layer are refused.
  auto sound = layer(7, "Sound", LayerKind::Audio, 0);
  AudioClip clip;
  clip.id = ClipId{8};
  clip.asset = AssetId{6};
  sound->clips.push_back(clip);
  doc.root.layers.push_back(sound);
  return doc;
}

// Index 0 is "Layer 1" and 1 is "Sound"; layers added by a case start at 2. A wrong index throws.
Layer& main_layer(Document& doc, std::size_t i) { return *doc.root.layers.at(i); }
// The reference leads into a shared record, so an edit is seen by each holder of that key. Cases
// stay apart because each builds its own document.
Keyframe& first_key(Document& doc) { return *main_layer(doc, 0).keys.at(0); }
VectorPath& first_path(Document& doc) {
  return std::get<VectorPath>(first_key(doc).elements.at(0)->type);
}
// The instance goes behind the path, so first_path still finds element 0. It shows the existing
// symbol 3 and has the free id 40, so by itself it adds no finding. The reference lets a case
// spoil one value, and it stays good when the list grows, as the element has its own allocation.
SymbolInstance& add_instance(Document& doc) {
  first_key(doc).elements.push_back(instance_element(40, 3));
  return std::get<SymbolInstance>(first_key(doc).elements.back()->type);
}

// The flag says whether the finding stops the document from opening.
LoadProblem blocks(std::string text) { return {std::move(text), true}; }
LoadProblem warns(std::string text) { return {std::move(text), false}; }
// Differs from other warnings in its kind, so missing data can be told apart without reading the
// text.
LoadProblem warns_missing_data(std::string text) {
  return {std::move(text), false, LoadProblem::Kind::MissingAssetData};
}

// One change to a valid document and the findings it must cause, in order. An empty list means the
// change is still allowed.
struct ChangeCase {
  const char* name;
  std::function<void(Document&)> change;
  std::vector<LoadProblem> problems;
};

void run_cases(const std::vector<ChangeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case, so that no change carries over into the next.
    Document doc = valid_document();
    c.change(doc);
    // Compares the whole list, so an extra finding or a different order fails as well as a wrong
    // sentence.
    EXPECT_EQ(validate_document(doc), c.problems);
  }
}

// Layer and frame are fixed in the text, so it fits the instance made by add_instance and no other
// place.
std::string beyond_text(const std::string& reason) {
  return "instance 40 on layer 'Layer 1' frame 1 is transformed beyond what is supported: " +
         reason + ". It may not display correctly; give it a smaller value in Properties.";
}

// Guide repair

TEST(RepairGuides, Cases) {
  const auto guides_at = [](std::vector<double> positions) {
    std::vector<Guide> guides;
    for (double p : positions) guides.push_back(Guide{GuideAxis::Horizontal, p});
    return guides;
  };
  // The repair sentence is this opening, the list of repairs joined by semicolons, and the ending
  // below.
  const std::string frame_before =
      "Ruler guides in this file were repaired so that it could open: ";
  const std::string frame_after =
      ". The artwork is not affected; saving keeps the repaired guides.";
  struct RepairCase {
    const char* name;
    std::vector<Guide> guides;
    // No value means that nothing was repaired, and then no sentence may be returned.
    std::optional<std::string> parts;
    std::vector<double> kept;
  };
  // Guides that are not finite are removed first, far ones are moved to the limit, and the limit
  // of 1000 applies to what is left. So 1000 guides plus one NaN lose the NaN alone, and 5 and
  // -2e6 beside a NaN become 5 and -1e6. Infinity counts as unreadable, not as far away. Beyond
  // 1000 unreadable guides the sentence gives no exact number.
  const RepairCase cases[] = {
      {"no guides", {}, std::nullopt, {}},
      {"1000 guides within range", guides_at(std::vector<double>(1000, -1e6)), std::nullopt,
       std::vector<double>(1000, -1e6)},
      {"1001 finite guides", guides_at(std::vector<double>(1001, 7)),
       "the file has more than 1000 guides (the most a document can hold), so the first 1000 were kept and the rest "
       "removed",
       std::vector<double>(1000, 7)},
      {"unreadable and far guides",
       guides_at({nan, 5, -2e6}),
       "1 unreadable guide(s) were removed; 1 guide(s) farther than 1000000 px from the stage origin were moved to "
       "that distance",
       {5, -1e6}},
      {"1500 unreadable guides",
       guides_at(std::vector<double>(1500, inf)),
       "more than 1000 unreadable guide entries were removed",
       {}},
      {"exactly 1000 left after removals", guides_at([] {
         std::vector<double> v(1000, 1);
         v.push_back(nan);
         return v;
       }()),
       "1 unreadable guide(s) were removed", std::vector<double>(1000, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = valid_document();
    doc.stage.guides = c.guides;
    const auto sentence = repair_guides(doc);
    EXPECT_EQ(sentence,
              c.parts ? std::optional(frame_before + *c.parts + frame_after) : std::nullopt);
    std::vector<double> kept;
    for (const auto& g : doc.stage.guides) kept.push_back(g.pos);
    // NaN differs from itself, so a NaN left in the list would fail this comparison too.
    EXPECT_EQ(kept, c.kept);
    EXPECT_TRUE(validate_document(doc).empty()) << "a repaired document passes the guide checks";
  }

  Document axes = valid_document();
  // The far guide is moved to the limit and keeps its axis, while the infinite one is dropped.
  axes.stage.guides = {Guide{GuideAxis::Vertical, 3e6}, Guide{GuideAxis::Horizontal, -inf}};
  ASSERT_TRUE(repair_guides(axes));
  EXPECT_EQ(axes.stage.guides, (std::vector<Guide>{Guide{GuideAxis::Vertical, 1e6}}));
}

// Document checks

TEST(ValidateDocument, AValidDocumentHasNoFindings) {
  EXPECT_TRUE(validate_document(valid_document()).empty());
}

TEST(ValidateDocument, DocumentAndStage) {
  // The limits belong to the allowed range: a next id of 2^53 = 9007199254740992 and a width of
  // 16384 pass, and one more is blocked. Guide positions may reach 1000000 px either way, so
  // -1000000.5 is already too far.
  run_cases({
      {"next id at 2^53", [](Document& d) { d.next_id = std::uint64_t{1} << 53; }, {}},
      {"next id past 2^53",
       [](Document& d) { d.next_id = (std::uint64_t{1} << 53) + 1; },
       {blocks("the next id 9007199254740993 is beyond the largest supported, 9007199254740992")}},
      {"stage 16384 x 1", [](Document& d) { d.stage.width = 16384, d.stage.height = 1; }, {}},
      {"stage width 0",
       [](Document& d) { d.stage.width = 0, d.stage.height = 100; },
       {blocks("stage size 0x100 is out of range")}},
      {"stage width 16385",
       [](Document& d) { d.stage.width = 16385, d.stage.height = 100; },
       {blocks("stage size 16385x100 is out of range")}},
      {"frame rate 0",
       [](Document& d) {
         d.stage.fps = Fps{0, 1};
       },
       {blocks("invalid frame rate 0/1")}},
      {"frame rate 1001",
       [](Document& d) {
         d.stage.fps = Fps{1001, 1};
       },
       {blocks("invalid frame rate 1001/1")}},
      {"1001 guides",
       [](Document& d) { d.stage.guides.assign(1001, Guide{}); },
       {blocks("the stage has 1001 guides (at most 1000 are supported)")}},
      {"only the first bad guide is named",
       [](Document& d) {
         // Two of these three are bad, NaN and then infinity, and the text must name the NaN.
         d.stage.guides = {Guide{GuideAxis::Vertical, 4}, Guide{GuideAxis::Vertical, nan},
                           Guide{GuideAxis::Vertical, inf}};
       },
       {blocks("stage guide position NaN is not a number between -1000000 and 1000000 px")}},
      {"a guide just past the limit",
       [](Document& d) {
         d.stage.guides = {Guide{GuideAxis::Vertical, -1000000.5}};
       },
       {blocks("stage guide position -1000000.5 is not a number between -1000000 and 1000000 px")}},
  });
}

TEST(ValidateDocument, Ids) {
  // Layers, elements, clips, symbols and assets share one range of ids, so a clip may not reuse an
  // element's id. When a layer and a symbol collide, the layer is the one reported. An asset can
  // cause two findings, one for its map key and one for the id it shares. The symbol moved to 9
  // causes one, because 9 is free.
  run_cases({
      {"an element at the next id",
       [](Document& d) { first_path(d).id = ElementId{100}; },
       {blocks("element has id 100 outside the allocated range (next id 100)")}},
      {"an element with id 0",
       [](Document& d) { first_path(d).id = ElementId{0}; },
       {blocks("element has id 0 outside the allocated range (next id 100)")}},
      {"two layers with one id",
       [](Document& d) {
         auto twin = layer(1, "Twin");
         d.root.layers.push_back(twin);
       },
       {blocks("layer id 1 is used more than once")}},
      {"a layer with a symbol's id: the layer is reported",
       [](Document& d) { main_layer(d, 0).id = LayerId{3}; },
       {blocks("layer id 3 is used more than once")}},
      {"a clip with an element's id",
       [](Document& d) { main_layer(d, 1).clips[0].id = ClipId{2}; },
       {blocks("audio clip id 2 is used more than once")}},
      {"an asset under the wrong key with an id in use",
       [](Document& d) { d.assets.begin()->second->id = AssetId{3}; },
       {blocks("asset 'Beep' is stored under the wrong id"),
        blocks("asset id 3 is used more than once")}},
      {"a symbol under the wrong key",
       [](Document& d) { d.symbols.begin()->second->id = SymbolId{9}; },
       {blocks("symbol 'Ball' is stored under the wrong id")}},
  });
}

TEST(ValidateDocument, KeyTablesAndLengths) {
  const auto keys = [](std::vector<std::uint32_t> frames, std::uint32_t length) {
    // Captures by value because the returned function runs after this call has ended and its
    // parameters are gone.
    return [=](Document& d) {
      Layer& l = main_layer(d, 0);
      // Drops the key that the layer came with, so that the table holds exactly the listed frames.
      l.keys.clear();
      for (auto f : frames) l.keys[f] = std::make_shared<Keyframe>();
      l.length = length;
    };
  };
  // Frames count from 0 and are shown from 1. With length 3 the last valid key is 2, so a key at 3
  // is reported as frame 4. A layer that has frames needs a key at frame 0, and a layer without
  // frames may not have keys. An audio layer needs no keys but has the same limit of 1000000
  // frames.
  run_cases({
      {"a key past the length",
       keys({0, 3}, 3),
       {blocks("main timeline: layer 'Layer 1' has a keyframe at frame 4 beyond its length 3")}},
      {"keys but no frames",
       keys({0}, 0),
       {blocks("main timeline: layer 'Layer 1' has keyframes but no frames")}},
      {"no frames and no keys", keys({}, 0), {}},
      {"first key at frame 2",
       keys({2}, 5),
       {blocks("main timeline: layer 'Layer 1' has no keyframe at frame 1")}},
      {"frames but no keys",
       keys({}, 5),
       {blocks("main timeline: layer 'Layer 1' has no keyframe at frame 1")}},
      {"1,000,000 frames", keys({0}, 1'000'000), {}},
      {"1,000,001 frames",
       keys({0}, 1'000'001),
       {blocks(
           "main timeline: layer 'Layer 1' is 1000001 frames long (at most 1000000 are supported)")}},
      {"billions of frames on an audio layer",
       [](Document& d) { main_layer(d, 1).length = 4'000'000'000u; },
       {blocks(
           "main timeline: layer 'Sound' is 4000000000 frames long (at most 1000000 are supported)")}},
      {"an audio layer with keys",
       [](Document& d) { main_layer(d, 1).keys[0] = std::make_shared<Keyframe>(); },
       {blocks("main timeline: audio layer 'Sound' has keyframes")}},
      {"inside a symbol",
       [](Document& d) {
         // The layer is 10 frames long, so key 12, shown as frame 13, lies outside it. The finding
         // names the symbol in place of the main timeline.
         d.symbols.begin()->second->timeline.layers[0]->keys[12] = std::make_shared<Keyframe>();
       },
       {blocks("symbol 'Ball': layer 'Inside' has a keyframe at frame 13 beyond its length 10")}},
      {"no layers",
       [](Document& d) { d.root.layers.clear(); },
       {blocks("main timeline has no layers")}},
      {"a symbol without layers",
       [](Document& d) { d.symbols.begin()->second->timeline.layers.clear(); },
       {blocks("symbol 'Ball' has no layers")}},
  });
}

// Layers "F1" … "F{n}" (ids 20 …), each inside the next; "Layer 1" goes inside F1.
void nest_in_folders(Document& doc, int n) {
  // Folder k has the id 20 + k and sits in folder 21 + k. With n = 2, "Layer 1" is in F1 (20),
  // which is in F2 (21).
  main_layer(doc, 0).parent = LayerId{20};
  for (int k = 0; k < n; ++k) {
    std::string name = "F";
    name += std::to_string(k + 1);
    auto folder = layer(20 + k, name, LayerKind::Folder, 0);
    // The outermost folder gets no parent; otherwise it would point to an id that does not exist.
    if (k + 1 < n) folder->parent = LayerId{static_cast<std::uint64_t>(21 + k)};
    doc.root.layers.push_back(folder);
  }
}

TEST(ValidateDocument, LayerKindsAndParents) {
  const auto add = [](std::uint64_t id, std::string name, LayerKind kind,
                      LayerRole role = LayerRole::Normal) {
    // Returns the change as a function, so it can be a case by itself or be called with (d) as the
    // first step of a longer one.
    return [=](Document& d) {
      // Only drawing layers get frames here, since frames or keys on a folder would be a finding
      // of their own.
      auto l = layer(id, name, kind, kind == LayerKind::Normal ? 10 : 0);
      l->role = role;
      d.root.layers.push_back(l);
    };
  };
  // With 17 folders, "Layer 1" has 17 above it and is refused, while F1 has 16 and passes, so
  // there is one finding. In the cycle, F1 and F2 never reach a top level, nor does "Layer 1"
  // inside F1, so all three are named.
  run_cases({
      {"16 folders above a layer", [](Document& d) { nest_in_folders(d, 16); }, {}},
      {"17 folders above a layer",
       [](Document& d) { nest_in_folders(d, 17); },
       {blocks("layer 'Layer 1' has a folder cycle or nests too deeply")}},
      {"two folders inside each other",
       [](Document& d) {
         nest_in_folders(d, 2);
         // Index 3 is F2. Putting it inside F1 (20), which is already inside F2, closes the loop.
         main_layer(d, 3).parent = LayerId{20};
       },
       {blocks("layer 'Layer 1' has a folder cycle or nests too deeply"),
        blocks("layer 'F1' has a folder cycle or nests too deeply"),
        blocks("layer 'F2' has a folder cycle or nests too deeply")}},
      {"a drawing layer under a mask",
       [&](Document& d) {
         add(20, "Mask", LayerKind::Normal, LayerRole::Mask)(d);
         main_layer(d, 0).parent = LayerId{20};
       },
       {}},
      {"an audio layer under a mask",
       [&](Document& d) {
         add(20, "Mask", LayerKind::Normal, LayerRole::Mask)(d);
         main_layer(d, 1).parent = LayerId{20};
       },
       {blocks(
           "layer 'Sound' is masked by 'Mask', but only drawing and paint layers can be masked")}},
      {"a layer under a drawing layer",
       [&](Document& d) {
         add(20, "Other", LayerKind::Normal)(d);
         main_layer(d, 0).parent = LayerId{20};
       },
       {blocks("layer 'Layer 1' is inside 'Other', which is not a folder")}},
      {"a missing parent",
       [](Document& d) { main_layer(d, 0).parent = LayerId{99}; },
       {blocks("layer 'Layer 1' is inside a missing folder 99")}},
      {"an audio mask",
       [](Document& d) { main_layer(d, 1).role = LayerRole::Mask; },
       {blocks("layer 'Sound' cannot be a mask or guide: only drawing and paint layers can")}},
      {"a folder with keys",
       [&](Document& d) {
         add(20, "Group", LayerKind::Folder)(d);
         // Index 2 is the folder just added, after "Layer 1" and "Sound".
         main_layer(d, 2).keys[0] = std::make_shared<Keyframe>();
       },
       {blocks("folder 'Group' contains frames or clips")}},
      {"an audio layer inside a symbol",
       [](Document& d) {
         d.symbols.begin()->second->timeline.layers.push_back(
             layer(20, "Voice", LayerKind::Audio, 0));
       },
       {blocks("audio layer 'Voice' inside a symbol is not supported")}},
      {"two camera layers",
       [&](Document& d) {
         add(20, "Camera", LayerKind::Camera)(d);
         add(21, "Camera 2", LayerKind::Camera)(d);
       },
       {blocks("the main timeline has more than one camera layer")}},
  });
}

TEST(ValidateDocument, CameraLayers) {
  const auto camera = [](std::vector<double> zooms) {
    return [=](Document& d) {
      // Created with length 0, then given one frame and one key for each zoom, so the frames and
      // keys agree and the zoom is the only possible finding.
      auto cam = layer(20, "Camera", LayerKind::Camera, 0);
      cam->length = static_cast<std::uint32_t>(zooms.size());
      for (std::uint32_t f = 0; f < zooms.size(); ++f) {
        cam->keys[f] = std::make_shared<Keyframe>();
        cam->keys[f]->camera = CameraState{0, 0, zooms[f], 0};
      }
      d.root.layers.push_back(cam);
    };
  };
  const std::string invalid = "camera layer 'Camera' has an invalid camera value";
  // Zoom may run from 0.01 to 100, both ends included. The row with 1, NaN, 1000 and 0 has three
  // bad keys but gives one finding for the layer.
  run_cases({
      {"zooms at both ends", camera({100, 0.01}), {}},
      {"zoom 100.0001", camera({100.0001}), {blocks(invalid)}},
      {"zoom 0.0099", camera({0.0099}), {blocks(invalid)}},
      {"zoom NaN", camera({nan}), {blocks(invalid)}},
      {"several bad keys report once", camera({1, nan, 1000, 0}), {blocks(invalid)}},
      {"drawings on a camera layer",
       [&](Document& d) {
         camera({1, 1, 1})(d);
         // Two keys hold drawings, yet the layer is reported once.
         main_layer(d, 2).keys.at(1)->elements = {path_element(50)};
         main_layer(d, 2).keys.at(2)->elements = {path_element(51)};
       },
       {blocks("camera layer 'Camera' contains drawings")}},
      {"a camera inside a symbol",
       [](Document& d) {
         auto cam = layer(20, "Cam", LayerKind::Camera, 1);
         d.symbols.begin()->second->timeline.layers.push_back(cam);
       },
       {blocks("camera layer 'Cam' inside a symbol is not supported")}},
  });
}

TEST(ValidateDocument, ClipsKeysAndElements) {
  run_cases({
      {"a clip of a missing asset",
       [](Document& d) { main_layer(d, 1).clips[0].asset = AssetId{77}; },
       {blocks("audio clip 8 references missing asset 77")}},
      {"a clip of a bitmap",
       [](Document& d) {
         // Changes the kind but keeps id 6, so the clip still finds its asset and fails on the
         // kind.
         d.assets.begin()->second->kind = AssetKind{AssetKind::Bitmap{2, 2}};
       },
       {blocks("audio clip 8 references a non-audio asset")}},
      {"every clip check runs",
       [](Document& d) {
         auto& clip = main_layer(d, 1).clips[0];
         // Two faults on one clip, to show that the first finding does not end the checks of that
         // clip.
         clip.length = 0;
         clip.gain_db = std::numeric_limits<float>::infinity();
       },
       {blocks("audio clip 8 has zero length"),
        blocks("audio clip 8 on layer 'Sound' has a gain that is not a finite number")}},
      {"a tween ease that is not a number",
       [](Document& d) {
         // One NaN among the four curve numbers is enough, and the finding names the layer and the
         // frame.
         first_key(d).tween = Tween{TweenKind::Classic, Ease{Ease::Bezier{0, NAN, 1, 1}}, {}};
       },
       {blocks("layer 'Layer 1' frame 1 has a tween ease value that is not a finite number")}},
      {"a motion path that is not finite",
       [](Document& d) {
         first_key(d).motion = std::make_shared<MotionPath>(
             MotionPath{Contour{{PathNode{0, {0, 0}, {}, {inf, 0}, 1.0f}}, false}, false});
       },
       {blocks("layer 'Layer 1' frame 1 has a motion path with non-finite points")}},
      {"motion path widths are not checked",
       [](Document& d) {
         first_key(d).motion = std::make_shared<MotionPath>(
             MotionPath{Contour{{PathNode{0, {0, 0}, {}, {}, NAN}}, false}, false});
       },
       {}},
      {"raster content on a drawing layer",
       [](Document& d) {
         first_key(d).elements.push_back(
             std::make_shared<Element>(Element{Raw{ElementId{50}, {}}}));
       },
       {blocks("raster content on non-paint layer 'Layer 1'")}},
      {"a bitmap of a missing asset",
       [](Document& d) {
         BitmapElement bitmap;
         bitmap.id = ElementId{41};
         bitmap.asset = AssetId{77};
         // This bitmap also refers to a missing asset. The colour value blocks and the missing
         // asset just warns, so the two come out in that order.
         bitmap.color.add[2] = NAN;
         first_key(d).elements.push_back(std::make_shared<Element>(Element{bitmap}));
       },
       {blocks(
            "bitmap 41 on layer 'Layer 1' frame 1 has a colour effect value that is not a finite number"),
        warns("bitmap 41 references missing asset 77")}},
  });
}

TEST(ValidateDocument, ShapeValues) {
  // Each sentence differs only in the value it names. Shape 2 is the path on "Layer 1".
  const auto shape = [](const char* what) {
    return "shape 2 on layer 'Layer 1' frame 1 has a " + std::string(what) +
           " that is not a finite number (or out of range)";
  };
  run_cases({
      {"point",
       [](Document& d) { first_path(d).contours[0].nodes[1].hi.y = nan; },
       {blocks(shape("point coordinates"))}},
      {"points before widths",
       [](Document& d) {
         // Both a width and a point are bad, and the point is the one reported: a shape gives one
         // finding, with points checked before widths.
         first_path(d).contours[0].nodes[0].w = NAN;
         first_path(d).contours[0].nodes[1].p.x = inf;
       },
       {blocks(shape("point coordinates"))}},
      {"width factor",
       [](Document& d) { first_path(d).contours[0].nodes[0].w = INFINITY; },
       {blocks(shape("point width factor"))}},
      {"negative stroke width",
       [](Document& d) { first_path(d).stroke->width = -1; },
       {blocks(shape("stroke width"))}},
      {"stroke width 0 passes", [](Document& d) { first_path(d).stroke->width = 0; }, {}},
      {"stroke nib",
       [](Document& d) {
         // The numbers are finite, but the determinant is 2 × 2 = 4 where a nib needs 1, so this
         // is the "out of range" part of the sentence.
         first_path(d).stroke->nib = Nib{2, 0, 2};
       },
       {blocks(shape("stroke nib"))}},
      {"stroke taper",
       [](Document& d) { first_path(d).stroke->taper_end = NAN; },
       {blocks(shape("stroke taper"))}},
      {"fill gradient stop",
       [](Document& d) { std::get<Paint::Linear>(first_path(d).fill->kind).stops[1].offset = NAN; },
       {blocks(shape("fill gradient stop"))}},
      {"fill gradient position",
       [](Document& d) { std::get<Paint::Linear>(first_path(d).fill->kind).end.x = nan; },
       {blocks(shape("fill gradient position"))}},
      {"stroke gradient position",
       [](Document& d) {
         // Here the radius is not finite while the centre is, and it is still reported as a
         // position.
         first_path(d).stroke->paint = Paint{Paint::Radial{{0, 0}, inf, {}, std::nullopt}};
       },
       {blocks(shape("stroke gradient position"))}},
      {"pen sample pressure",
       [](Document& d) { (*first_path(d).samples)[0].pressure = NAN; },
       {blocks(shape("pen sample pressure"))}},
      {"pen sample time",
       [](Document& d) { (*first_path(d).samples)[0].t_ms = -inf; },
       {blocks(shape("pen sample time"))}},
  });
}

TEST(ValidateDocument, Instances) {
  // The next double above 1000000. A rounding error of this size is tolerated, while a whole pixel
  // more is not.
  const double just_past_limit = std::nextafter(1e6, inf);
  // Values that are finite but too large give a warning, and the document still opens; values that
  // are not finite block it. Scales are shown in percent, so 100.5 × 100 = 10050 reads 1005000%,
  // and the limit of 10000 is 1000000%. The sign does not count: -10000 is at the limit and
  // passes.
  run_cases({
      {"an instance just past 1,000,000 is within the tolerance",
       [=](Document& d) { add_instance(d).xform.x = just_past_limit; },
       {}},
      {"an instance at 1,000,001",
       [](Document& d) { add_instance(d).xform.x = 1'000'001; },
       {warns(beyond_text("its position (1000001, 0) is more than 1000000 px from the origin"))}},
      {"the position is the first reason",
       [](Document& d) {
         // Position, transformation point and scale are all too large here. They are checked in
         // that order and the first one is the reason given.
         auto& i = add_instance(d);
         i.xform.y = -2e6;
         i.pivot.x = 5e6;
         i.xform.sx = 1e9;
       },
       {warns(beyond_text("its position (0, -2000000) is more than 1000000 px from the origin"))}},
      {"a far transformation point",
       [](Document& d) {
         add_instance(d).pivot = Pt{0, -2e6};
       },
       {warns(beyond_text(
           "its transformation point (0, -2000000) is more than 1000000 px from the symbol's origin"))}},
      {"a huge scale",
       [](Document& d) { add_instance(d).xform.sx = 100.5 * 100; },
       {warns(beyond_text("its scale (1005000% by 100%) is beyond 1000000%"))}},
      {"a scale of exactly 10,000", [](Document& d) { add_instance(d).xform.sy = -10'000; }, {}},
      {"a transform that is not finite skips the limits",
       [](Document& d) {
         auto& i = add_instance(d);
         // The position alone would cause a warning, but with a NaN in the transform only the
         // blocking finding is given.
         i.xform.x = 5e6;
         i.xform.skx = nan;
       },
       {blocks("instance 40 has a non-finite transform")}},
      {"a colour effect that is not finite",
       [](Document& d) { add_instance(d).color.mul[0] = NAN; },
       {blocks(
           "instance 40 on layer 'Layer 1' frame 1 has a colour effect value that is not a finite number")}},
      {"a missing symbol",
       [](Document& d) { add_instance(d).symbol = SymbolId{77}; },
       {warns("instance 40 on layer 'Layer 1' frame 1 references missing symbol 77")}},
  });
}

TEST(ValidateDocument, SymbolsAndAssets) {
  run_cases({
      {"a symbol holding itself",
       [](Document& d) {
         // Symbol 3 now holds an instance of symbol 3, the shortest possible loop.
         d.symbols.begin()->second->timeline.layers[0]->keys.at(0)->elements.push_back(
             instance_element(40, 3));
       },
       {blocks("symbol 'Ball' contains itself")}},
      {"two symbols holding each other",
       [](Document& d) {
         auto other = std::make_shared<SymbolDef>();
         other->id = SymbolId{50};
         other->name = "Other";
         auto inside = layer(51, "Inside");
         // "Other" (50) shows "Ball" (3), and the instance added to "Ball" below shows "Other".
         // Both lie on the loop, so each is reported by its own name.
         inside->keys.at(0)->elements = {instance_element(52, 3)};
         other->timeline.layers.push_back(inside);
         d.symbols[other->id] = other;
         d.symbols.at(SymbolId{3})
             ->timeline.layers[0]
             ->keys.at(0)
             ->elements.push_back(instance_element(53, 50));
       },
       {blocks("symbol 'Ball' contains itself"), blocks("symbol 'Other' contains itself")}},
      {"an asset without its data",
       [](Document& d) { d.assets.begin()->second->content = nullptr; },
       {warns_missing_data("asset 'Beep' (beep.wav) is missing its data file; relink it")}},
  });
}

TEST(ValidateDocument, BlockingFindingsComeFirstAndWarningsAloneOpen) {
  Document doc = valid_document();
  // One instance without its symbol and one asset without its data: two findings, neither of which
  // blocks.
  add_instance(doc).symbol = SymbolId{77};
  doc.assets.begin()->second->content = nullptr;
  const auto warnings = validate_document(doc);
  // Stops the test unless there are two warnings, because an empty list would pass the next check
  // without proving anything.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(std::none_of(warnings.begin(), warnings.end(), [](const LoadProblem& p) {
    return p.blocking;
  })) << "a document with only warnings opens";

  // Adds two blocking faults to the two warnings. The instance is on the layer before the clip's,
  // yet its warning comes after the clip's finding, so blocking findings are put first and each
  // group keeps its own order.
  main_layer(doc, 1).clips[0].length = 0;
  doc.stage.width = 0;
  EXPECT_EQ(
      validate_document(doc),
      (std::vector<LoadProblem>{
          blocks("stage size 0x480 is out of range"), blocks("audio clip 8 has zero length"),
          warns("instance 40 on layer 'Layer 1' frame 1 references missing symbol 77"),
          warns_missing_data("asset 'Beep' (beep.wav) is missing its data file; relink it")}));
}

}  // namespace
}  // namespace kinu::core
