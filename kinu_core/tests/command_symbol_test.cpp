// The symbol commands through Document::apply: Convert to Symbol, new, placed, renamed, moved,
// copied and deleted symbols.
#include "command_fixture.hpp"
#include "eval.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::Copy;
using fixture::expect_refusal;
using fixture::layer_of;

// A filled box without a stroke, so its bounds are exactly its corners.
SharedElement box(std::uint64_t id, double x0, double y0, double x1, double y1) {
  VectorPath p;
  p.id = ElementId{id};
  // The four corners carry node ids 0 to 3 and have zero handles, so each side is straight, and
  // the trailing `true` closes the contour. E11, for example, becomes a closed 40 × 20 rectangle.
  p.contours.push_back(
      Contour{{PathNode{0, {x0, y0}, {}, {}, 1.0f}, PathNode{1, {x1, y0}, {}, {}, 1.0f},
               PathNode{2, {x1, y1}, {}, {}, 1.0f}, PathNode{3, {x0, y1}, {}, {}, 1.0f}},
              true});
  p.fill = Paint{Paint::Solid{{200, 10, 10, 255}}};
  return std::make_shared<Element>(Element{std::move(p)});
}

// Root: "Ink" (L1, length 10: boxes E10, E11, E12 on key 0, E13 on key 5), "Paint" (L2, a raster
// E20), "Locked" (L3, locked), folder "Folder" (L4, locked) holding "Inside" (L5), "Stage" (L6:
// an instance of Holder). Library: "Ball" (S30, a box 0..20 × 0..40), "Empty" (S33), "Holder"
// (S35: folder "Group" (L38) holding "Body" (L36), whose keys 0, 3 and 6 all hold instance E37
// of Ball; key 3 is labelled "wave").
Document library() {
  Document doc = Document::create("Library", 640, 480, 24, 1);
  doc.root.layers.clear();
  auto ink = fixture::layer(1, "Ink");
  // The three boxes do not overlap: they span x 0..20, 100..140 and 50..60. Their drawing order
  // can therefore change without any box moving, which the test converting E10 and E12 together
  // relies on.
  ink->keys[0] =
      fixture::key({box(10, 0, 0, 20, 10), box(11, 100, 100, 140, 120), box(12, 50, 0, 60, 10)});
  // Key 5 holds until the end of the layer, so an edit at frame 7 lands here next to E13. `place`
  // uses frame 7 by default for that reason.
  ink->keys[5] = fixture::key({box(13, 0, 0, 1, 1)});
  auto paint = fixture::layer(2, "Paint", LayerKind::Raster);
  paint->keys[0] = fixture::key({fixture::raster(20)});
  auto locked = fixture::layer(3, "Locked");
  locked->keys[0] = fixture::key({box(14, 0, 0, 5, 5)});
  locked->locked = true;
  auto folder = fixture::layer(4, "Folder", LayerKind::Folder);
  // Only the folder is locked, not "Inside", so a refusal on L5 can come only from looking at the
  // parent.
  folder->locked = true;
  auto inside = fixture::layer(5, "Inside");
  inside->keys[0] = fixture::key({box(15, 0, 0, 5, 5)});
  inside->parent = LayerId{4};
  auto stage = fixture::layer(6, "Stage");
  // This is the only instance on the main timeline. It gives the chain Stage, Holder, Ball, so
  // Holder is used directly by the root while Ball is used only from inside Holder.
  stage->keys[0] = fixture::key({fixture::placed_instance(16, 35, 0)});
  doc.root.layers = {ink, paint, locked, folder, inside, stage};

  auto ball_layer = fixture::layer(31, "Layer 1");
  ball_layer->keys[0] = fixture::key({box(32, 0, 0, 20, 40)});
  doc.symbols.emplace(SymbolId{30}, fixture::symbol_def(30, "Ball", {ball_layer}));
  doc.symbols.emplace(
      SymbolId{33},
      fixture::symbol_def(33, "Empty", {std::make_shared<Layer>(Layer::new_default(LayerId{34}))}));
  auto group = fixture::layer(38, "Group", LayerKind::Folder);
  auto body = fixture::layer(36, "Body");
  // One shared element stands in three keys under the single id E37. Delete counts it as three
  // uses, and duplicating Holder has to split it into three elements with ids of their own.
  const SharedElement standing = fixture::placed_instance(37, 30, 0);
  body->keys[0] = fixture::key({standing});
  body->keys[3] = fixture::key({standing}, "wave");
  body->keys[6] = fixture::key({standing});
  body->parent = LayerId{38};
  doc.symbols.emplace(SymbolId{35}, fixture::symbol_def(35, "Holder", {group, body}));
  // This is above every id used in the library, the highest being L38, so the ids a command hands
  // out are predictable: the first is 100, the next 101, and so on. Adding fixture items with ids
  // from 100 up would collide with them.
  doc.next_id = 100;
  return doc;
}

// The helpers take a builder rather than a finished document. The refusal table of the convert
// tests stores its address, so it has to outlive that table, as the local builders there do.
const Build with_library = [] { return library(); };

// Builds an expected outcome with only the created ids filled in; the message and the diagnostics
// keep their default values. The order of the ids matters, because `created` is a vector.
ApplyOutcome created(std::vector<AnyId> ids) {
  ApplyOutcome outcome;
  outcome.created = std::move(ids);
  return outcome;
}

AnyId sym(std::uint64_t id) { return AnyId::of(SymbolId{id}); }
AnyId elem(std::uint64_t id) { return AnyId::of(ElementId{id}); }

// Both dereferences are unchecked, so the symbol has to exist. The reference points into `doc`:
// when a test passes a temporary document, it must finish with the result, or copy it, within the
// same expression.
const SymbolDef& symbol_of(const Document& doc, std::uint64_t id) {
  return **doc.symbol(SymbolId{id});
}

std::vector<std::uint64_t> element_ids(const ElementList& elements) {
  std::vector<std::uint64_t> out;
  for (const auto& e : elements) out.push_back(e->id().value);
  return out;
}

// The evaluated boxes of a timeline at a frame, in drawing order: what the stage shows.
std::vector<Rect> stage_picture(const Document& doc, std::uint32_t frame) {
  std::vector<Rect> boxes;
  const EvalScene scene = evaluate(doc, TimelineRef::root(), frame, {});
  for (const auto& item : scene.items) {
    // Items without bounds are left out, so two pictures are equal when the same boxes appear in
    // the same order, even if one scene also holds content that has no extent.
    if (const auto b = element_bounds(doc, item)) boxes.push_back(*b);
  }
  return boxes;
}

// Fills in the fields most cases vary. Timeline, frame and symbol kind keep the command's own
// defaults, and the tests that need others set `tl`, `frame` or `kind` on the returned command.
Command::SymbolFromSelection convert(std::vector<std::uint64_t> ids, std::string name = "Box",
                                     Registration registration = Registration::Center,
                                     std::uint64_t layer = 1) {
  Command::SymbolFromSelection command;
  command.layer = LayerId{layer};
  for (auto id : ids) command.ids.push_back(ElementId{id});
  command.name = std::move(name);
  command.registration = registration;
  return command;
}

// Both `at` and `std::get` throw when the position is out of range or the element is not an
// instance, so a wrong result fails the test instead of being read as something else.
const SymbolInstance& instance_in(const ElementList& elements, std::size_t at) {
  return std::get<SymbolInstance>(elements.at(at)->type);
}

// symbol.create_from_selection

TEST(SymbolCommands, ConvertRegistersAtTheCentreOrTheCorner) {
  struct Case {
    const char* name;
    Registration registration;
    Pt pivot;
    Rect content;  // the copy's box inside the symbol
  };
  // E11 spans 100..140 × 100..120, so its centre is (120, 110). With Center the copy is shifted by
  // that centre to -20..20 × -10..10 and the pivot is (0, 0). With TopLeft it is shifted by (100,
  // 100) to 0..40 × 0..20 and the pivot is (20, 10). Either way the pivot lands on (120, 110), so
  // the instance's transform is the same in both cases.
  const Case cases[] = {
      {"center", Registration::Center, {0, 0}, {-20, -10, 20, 10}},
      {"top left", Registration::TopLeft, {20, 10}, {0, 0, 40, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The blanks around the name check that it is trimmed before it is stored; the definition must
    // end up as "Box".
    auto command = convert({11}, "  Box ", c.registration);
    command.kind = SymbolKind::MovieClip;
    // Four ids are used: S100 for the symbol, L101 for its layer, E102 for the instance and E103
    // for the copied box. Only the symbol and the instance are reported as created, and the
    // counter ends at 104.
    const Document doc = apply_ok(with_library, command, created({sym(100), elem(102)}));
    EXPECT_EQ(doc.next_id, 104u);

    const ElementList& stage = layer_of(doc, 1).keys.at(0)->elements;
    EXPECT_EQ(element_ids(stage), (std::vector<std::uint64_t>{10, 102, 12}))
        << "in the place of the converted box";
    const SymbolInstance& placed = instance_in(stage, 1);
    EXPECT_EQ(placed.symbol, SymbolId{100});
    // A new instance is linked to its own id, and PlaceInstance does the same. A duplicated symbol
    // keeps the links of its source, so link and id can differ there.
    EXPECT_EQ(placed.link, 102u);
    EXPECT_EQ(placed.xform, (Xform{120, 110, 1, 1, 0, 0, 0}));
    EXPECT_EQ(placed.pivot, c.pivot);
    EXPECT_EQ(placed.color, ColorFx{});
    EXPECT_EQ(placed.loop_mode, LoopMode::Loop);
    EXPECT_TRUE(placed.name.empty());

    const SymbolDef& made = symbol_of(doc, 100);
    EXPECT_EQ(made.name, "Box");
    EXPECT_EQ(made.kind, SymbolKind::MovieClip);
    EXPECT_EQ(made.folder, "");
    ASSERT_EQ(made.timeline.layers.size(), 1u);
    const Layer& inner = *made.timeline.layers[0];
    EXPECT_EQ(inner.id, LayerId{101});
    EXPECT_EQ(inner.name, "Layer 1");
    // The new layer is one frame long although Ink has 10, because the selection comes from a
    // single frame.
    EXPECT_EQ(inner.length, 1u);
    const ElementList& content = inner.keys.at(0)->elements;
    EXPECT_EQ(element_ids(content), (std::vector<std::uint64_t>{103}));
    EXPECT_EQ(timeline_bounds_at(doc, SymbolId{100}, 0), c.content);

    // The pictures are compared in order as well as by position. That works here because the
    // instance takes the very slot of the one box it replaces.
    EXPECT_EQ(stage_picture(doc, 0), stage_picture(library(), 0)) << "the stage looks the same";
  }
}

TEST(SymbolCommands, ConvertSeveralElements) {
  // Listed twice and out of order: selected once each, copied in drawing order.
  const Document doc =
      apply_ok(with_library, convert({12, 10, 12}), created({sym(100), elem(102)}));
  // The instance takes the slot of the lowest converted element, E10, and E12 disappears from its
  // place above E11. The list 10, 11, 12 becomes 102, 11.
  const ElementList& stage = layer_of(doc, 1).keys.at(0)->elements;
  EXPECT_EQ(element_ids(stage), (std::vector<std::uint64_t>{102, 11}));
  // The centre is that of the joint bounds, not an average of the two centres: 0..20 and 50..60
  // together span 0..60 × 0..10, which gives (30, 5).
  EXPECT_EQ(instance_in(stage, 0).xform.x, 30);
  EXPECT_EQ(instance_in(stage, 0).xform.y, 5);
  // E10 becomes E103 and E12 becomes E104, following drawing order and not the order of the
  // request. The repeated 12 uses up no id, so the counter stops at 105.
  EXPECT_EQ(element_ids(symbol_of(doc, 100).timeline.layers[0]->keys.at(0)->elements),
            (std::vector<std::uint64_t>{103, 104}));
  EXPECT_EQ(doc.next_id, 105u);
  // The box between the two converted ones now lies above both; each box stays where it was.
  const auto sorted = [](std::vector<Rect> boxes) {
    // The order of the picture has changed from E10, E11, E12 to E10, E12, E11, so both sides are
    // sorted by their corners and only the positions are compared.
    std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) {
      return std::tie(a.x0, a.y0, a.x1, a.y1) < std::tie(b.x0, b.y0, b.x1, b.y1);
    });
    return boxes;
  };
  EXPECT_EQ(sorted(stage_picture(doc, 0)), sorted(stage_picture(library(), 0)));

  // Instances convert too, nested inside the new symbol.
  const Document nested = apply_ok(with_library, convert({16}, "Outer", Registration::Center, 6),
                                   created({sym(100), elem(102)}));
  // The link is indirect: S100 holds the former stage instance of Holder (S35), which holds Ball
  // (S30). The check therefore has to follow instances through more than one level.
  EXPECT_TRUE(symbol_reaches(nested, SymbolId{100}, SymbolId{30}));
  EXPECT_EQ(stage_picture(nested, 0), stage_picture(library(), 0));
}

TEST(SymbolCommands, ConvertWithoutBoxesKeepsTheContentInPlace) {
  // A path without contours has no bounds, so there is neither a centre nor a corner to register
  // at. The path is appended to key 0 after three boxes, which is why the result is looked up at
  // position 3.
  const Build pointless = [] {
    Document doc = library();
    VectorPath empty;
    empty.id = ElementId{17};
    empty.fill = Paint{};
    doc.root.layers[0]->keys[0]->elements.push_back(std::make_shared<Element>(Element{empty}));
    return doc;
  };
  const Document doc = apply_ok(pointless, convert({17}, "Nothing", Registration::TopLeft),
                                created({sym(100), elem(102)}));
  const SymbolInstance& placed = instance_in(layer_of(doc, 1).keys.at(0)->elements, 3);
  // With nothing to measure, the content is not shifted and the instance gets the identity
  // transform, even though TopLeft was asked for.
  EXPECT_EQ(placed.xform, Xform{});
  EXPECT_EQ(placed.pivot, (Pt{0, 0}));
}

TEST(SymbolCommands, ConvertRefusals) {
  // The box spans 2000000..2000020 × 0..10, so its centre is (2000010, 5). The values are finite
  // and the conversion itself is possible; what fails is the 1000000 px limit on the new
  // instance's position.
  const Build far = [] {
    Document doc = library();
    doc.root.layers[0]->keys[0]->elements.push_back(box(17, 2000000, 0, 2000020, 10));
    return doc;
  };
  const Build overflow = [] {
    Document doc = library();
    // 1e308 + 1.7e308 is 2.7e308, more than the largest double (about 1.8e308), so the sum of the
    // two edges becomes infinite although each edge is finite.
    doc.root.layers[0]->keys[0]->elements.push_back(box(17, 1e308, 0, 1.7e308, 10));
    return doc;
  };
  // The box's centre is finite, but the copy moved to its corner is not.
  const Build lopsided = [] {
    Document doc = library();
    // Here the edges sum to -0.7e308, which gives a finite centre. Moving the left edge to 0 would
    // put the right one at 1e308 + 1.7e308, which overflows. The centre is also far beyond the
    // 1000000 px limit, so the expected error shows that finite values are checked before that
    // limit.
    doc.root.layers[0]->keys[0]->elements.push_back(box(17, -1.7e308, 0, 1e308, 10));
    return doc;
  };
  auto in_missing_symbol = convert({32});
  in_missing_symbol.tl = TimelineRef::of(SymbolId{77});
  auto past_end = convert({10});
  // Frames count from 0 in commands and from 1 in messages. Ink has frames 0 to 9, so frame 10 is
  // the first one past the end and is reported as frame 11.
  past_end.frame = 10;
  struct Case {
    const char* name;
    const Build* doc;
    Command::SymbolFromSelection command;
    CoreError error;
  };
  // Some rows break two rules at once to fix the order of the checks. An empty selection named
  // "Ball" reports the name, and E77 on the locked layer reports the lock, not the missing
  // element. Reordering the checks in the command changes which error these rows get.
  const Case cases[] = {
      {"empty name", &with_library, convert({10}, " \t"),
       CoreError::invalid("Symbol name cannot be empty.")},
      {"name too long", &with_library, convert({10}, std::string(201, 'n')),
       CoreError::invalid(
           "Symbol name must be at most 200 characters without control characters.")},
      {"name taken", &with_library, convert({10}, "Ball"),
       CoreError::invalid("A symbol named 'Ball' already exists.")},
      {"name taken, checked before the selection", &with_library, convert({}, "Ball"),
       CoreError::invalid("A symbol named 'Ball' already exists.")},
      {"nothing selected", &with_library, convert({}), CoreError::invalid("Nothing is selected.")},
      {"missing symbol", &with_library, in_missing_symbol, CoreError::not_found("symbol S77")},
      {"missing layer", &with_library, convert({10}, "Box", Registration::Center, 77),
       CoreError::not_found("layer L77")},
      {"locked layer", &with_library, convert({77}, "Box", Registration::Center, 3),
       CoreError::locked("Layer 'Locked' is locked. Unlock it to change it.")},
      {"past the end", &with_library, past_end, CoreError::invalid("Layer 'Ink' has no frame 11.")},
      {"one id missing", &with_library, convert({10, 99}),
       CoreError::not_found("element E99 on this frame")},
      {"raster", &with_library, convert({20}, "Box", Registration::Center, 2),
       CoreError::unsupported("Paint (raster) content cannot be converted to a symbol yet.")},
      {"inside a locked folder", &with_library, convert({15}, "Box", Registration::Center, 5),
       CoreError::locked(
           "Layer 'Inside' is inside locked folder 'Folder'. Unlock the folder to change it.")},
      {"too far out", &far, convert({17}),
       CoreError::invalid(
           "The selection cannot be converted to a symbol here: the new instance would be transformed "
           "too far: its position (2000010, 5) is more than 1000000 px from the origin. Move the "
           "artwork nearer the stage first.")},
      {"centre overflows", &overflow, convert({17}),
       CoreError::invalid(
           "The selection reaches too far to be converted to a symbol: its centre would no longer be "
           "finite.")},
      {"content overflows", &lopsided, convert({17}, "Box", Registration::TopLeft),
       CoreError::invalid(
           "The selection reaches too far to be converted to a symbol: its values would no longer be "
           "finite.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(*c.doc, c.command, c.error);
  }

  // A batch passes the raster refusal on without its step.
  expect_refusal(
      with_library,
      Command::Batch{"Convert", {convert({10}, "A"), convert({20}, "B", Registration::Center, 2)}},
      CoreError::unsupported("Paint (raster) content cannot be converted to a symbol yet."),
      Copy::MayChange);
}

// symbol.create_empty and symbol.place_instance

TEST(SymbolCommands, CreateEmpty) {
  const Document doc =
      apply_ok(with_library,
               Command::SymbolCreateEmpty{" Walk ", SymbolKind::MovieClip, " chars / /walks/ "},
               created({sym(100)}));
  const SymbolDef& made = symbol_of(doc, 100);
  EXPECT_EQ(made.name, "Walk");
  EXPECT_EQ(made.kind, SymbolKind::MovieClip);
  // The folder path is split at slashes, each part is trimmed and blank parts are dropped: " chars
  // ", " ", "walks" and " " leave "chars/walks".
  EXPECT_EQ(made.folder, "chars/walks");
  ASSERT_EQ(made.timeline.layers.size(), 1u);
  EXPECT_EQ(made.timeline.layers[0]->id, LayerId{101});
  // The symbol takes 100 and its one layer takes 101. The layer's id is used up but not reported
  // in the outcome.
  EXPECT_EQ(doc.next_id, 102u);

  expect_refusal(with_library, Command::SymbolCreateEmpty{"Empty", SymbolKind::Graphic, ""},
                 CoreError::invalid("A symbol named 'Empty' already exists."));
  // Only the second part, "b\x01", is at fault. One bad part refuses the whole path, with the
  // message that also covers names that are too long.
  expect_refusal(with_library, Command::SymbolCreateEmpty{"New", SymbolKind::Graphic, "a/b\x01"},
                 CoreError::invalid(
                     "Folder names must be at most 100 characters without control characters."));
}

Command::PlaceInstance place(std::uint64_t symbol, Pt at, std::uint64_t layer = 1,
                             std::uint32_t frame = 7, TimelineRef tl = TimelineRef::root()) {
  return Command::PlaceInstance{tl, LayerId{layer}, frame, SymbolId{symbol}, at};
}

TEST(SymbolCommands, PlaceInstance) {
  // The pivot is the middle of the symbol's first frame; the instance goes on top.
  const Document doc = apply_ok(with_library, place(30, {5, 6}), created({elem(100)}));
  // Frame 7 has no key of its own, so the instance goes into the key that holds there, key 5,
  // above E13. No new key is made.
  const ElementList& key = layer_of(doc, 1).keys.at(5)->elements;
  EXPECT_EQ(element_ids(key), (std::vector<std::uint64_t>{13, 100}));
  const SymbolInstance& placed = instance_in(key, 1);
  EXPECT_EQ(placed.xform, (Xform{5, 6, 1, 1, 0, 0, 0}));
  // Ball's first frame spans 0..20 × 0..40, so its middle is (10, 20). The transform carries the
  // requested point (5, 6) unchanged, so the middle of the artwork lands on that point.
  EXPECT_EQ(placed.pivot, (Pt{10, 20}));
  EXPECT_EQ(placed.link, 100u);
  EXPECT_EQ(doc.next_id, 101u);

  const Document empty = apply_ok(with_library, place(33, {5, 6}), created({elem(100)}));
  // Empty has no artwork to take a middle from, so the pivot falls back to the symbol's origin.
  EXPECT_EQ(instance_in(layer_of(empty, 1).keys.at(5)->elements, 1).pivot, (Pt{0, 0}));

  // Inside a symbol that does not contain it.
  apply_ok(with_library, place(33, {0, 0}, 31, 0, TimelineRef::of(SymbolId{30})),
           created({elem(100)}));
}

TEST(SymbolCommands, PlaceInstanceRefusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TimelineRef in_ball = TimelineRef::of(SymbolId{30});
  struct Case {
    const char* name;
    Command::PlaceInstance command;
    CoreError error;
  };
  // The first row also names the missing symbol S77, which shows that the position is checked
  // before the symbol is looked up. In the cycle rows L31 is Ball's own layer: Holder already
  // contains Ball, so putting Holder there would close the loop Ball, Holder, Ball.
  const Case cases[] = {
      {"position not a number", place(77, {nan, 0}),
       CoreError::invalid("Position must be finite.")},
      {"missing symbol", place(77, {0, 0}), CoreError::not_found("symbol S77")},
      {"too far out", place(30, {2000000, 0}),
       CoreError::invalid(
           "The instance of 'Ball' is transformed too far: its position (2000000, 0) is more than "
           "1000000 px from the origin.")},
      {"inside itself", place(30, {0, 0}, 31, 0, in_ball),
       CoreError::cycle("Cannot place 'Ball' inside 'Ball': the symbol would contain itself.")},
      {"inside what it contains", place(35, {0, 0}, 31, 0, in_ball),
       CoreError::cycle("Cannot place 'Holder' inside 'Ball': the symbol would contain itself.")},
      {"paint layer", place(30, {0, 0}, 2, 0),
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"locked layer", place(30, {0, 0}, 3, 0),
       CoreError::locked("Layer 'Locked' is locked. Unlock it to change it.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_library, c.command, c.error);
  }
}

// symbol.rename, symbol.set_kind, symbol.set_folder

TEST(SymbolCommands, RenameKindAndFolder) {
  // Trimmed, this is the name Ball already has. A symbol must not count as a clash with itself, or
  // confirming a rename dialog unchanged would be refused.
  EXPECT_EQ(
      symbol_of(apply_ok(with_library, Command::SymbolRename{SymbolId{30}, " Ball "}), 30).name,
      "Ball");
  EXPECT_EQ(symbol_of(apply_ok(with_library, Command::SymbolRename{SymbolId{30}, "ball"}), 30).name,
            "ball");
  EXPECT_EQ(
      symbol_of(apply_ok(with_library, Command::SymbolSetKind{SymbolId{30}, SymbolKind::MovieClip}),
                30)
          .kind,
      SymbolKind::MovieClip);
  // Ball is already a Graphic, so the command succeeds and leaves the document equal to a freshly
  // built library.
  EXPECT_TRUE(Document::eq(
      apply_ok(with_library, Command::SymbolSetKind{SymbolId{30}, SymbolKind::Graphic}),
      library()));
  EXPECT_EQ(
      symbol_of(apply_ok(with_library, Command::SymbolSetFolder{SymbolId{30}, "/props/ round /"}),
                30)
          .folder,
      "props/round");

  const std::string bad_folder =
      "Folder names must be at most 100 characters without control characters.";
  struct Case {
    const char* name;
    Command command;
    CoreError error;
  };
  // Name and folder are checked before the symbol is looked up, so rows that combine a bad value
  // with S77 report the bad value. The 101 letters are one more than a folder name may have.
  const Case cases[] = {
      {"another symbol's name", Command::SymbolRename{SymbolId{30}, "Holder"},
       CoreError::invalid("A symbol named 'Holder' already exists.")},
      {"taken name before the missing symbol", Command::SymbolRename{SymbolId{77}, "Holder"},
       CoreError::invalid("A symbol named 'Holder' already exists.")},
      {"rename missing symbol", Command::SymbolRename{SymbolId{77}, "Free"},
       CoreError::not_found("symbol S77")},
      {"rename to nothing", Command::SymbolRename{SymbolId{30}, ""},
       CoreError::invalid("Symbol name cannot be empty.")},
      {"kind of missing symbol", Command::SymbolSetKind{SymbolId{77}, SymbolKind::Graphic},
       CoreError::not_found("symbol S77")},
      {"bad folder before the missing symbol",
       Command::SymbolSetFolder{SymbolId{77}, std::string(101, 'f')},
       CoreError::invalid(bad_folder)},
      {"folder of missing symbol", Command::SymbolSetFolder{SymbolId{77}, "a"},
       CoreError::not_found("symbol S77")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_library, c.command, c.error);
  }
}

// symbol.duplicate

std::set<std::uint64_t> ids_in(const SymbolDef& symbol) {
  // Collects the ids of the symbol, its layers and the elements of its keys into a set, so an id
  // used twice counts once. The source Holder gives four ids (35, 36, 37, 38) because E37 stands
  // in three keys, while its copy must give six.
  std::set<std::uint64_t> ids{symbol.id.value};
  for (const auto& layer : symbol.timeline.layers) {
    ids.insert(layer->id.value);
    for (const auto& [frame, key] : layer->keys) {
      for (const auto& e : key->elements) ids.insert(e->id().value);
    }
  }
  return ids;
}

TEST(SymbolCommands, DuplicateCopiesUnderNewIds) {
  const Document doc = apply_ok(with_library, Command::SymbolDuplicate{SymbolId{35}, std::nullopt},
                                created({sym(100)}));
  const SymbolDef& copy = symbol_of(doc, 100);
  const SymbolDef& source = symbol_of(doc, 35);
  EXPECT_EQ(copy.name, "Holder copy");
  EXPECT_EQ(ids_in(copy), (std::set<std::uint64_t>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(doc.next_id, 106u);
  ASSERT_EQ(copy.timeline.layers.size(), 2u);
  // Ids are handed out to the symbol first (100), then to Group (101) and Body (102), then to the
  // elements in keys 0, 3 and 6 (103 to 105).
  const Layer& body = *copy.timeline.layers[1];
  EXPECT_EQ(body.id, LayerId{102});
  EXPECT_EQ(body.parent, LayerId{101}) << "the parent is the copied folder";
  EXPECT_EQ(body.keys.at(3)->label, "wave");
  EXPECT_EQ(element_ids(body.keys.at(6)->elements), (std::vector<std::uint64_t>{105}));
  EXPECT_EQ(instance_in(body.keys.at(0)->elements, 0).link,
            instance_in(source.timeline.layers[1]->keys.at(0)->elements, 0).link);

  // A parent outside the copied layers is dropped.
  const Build stray = [] {
    Document doc = library();
    // L1 is Ink on the main timeline, not a layer of Ball. Keeping this parent in the copy would
    // leave it pointing outside its own timeline.
    doc.symbols.at(SymbolId{30})->timeline.layers[0]->parent = LayerId{1};
    return doc;
  };
  EXPECT_EQ(symbol_of(apply_ok(stray, Command::SymbolDuplicate{SymbolId{30}, "Ball 2"},
                               created({sym(100)})),
                      100)
                .timeline.layers[0]
                ->parent,
            std::nullopt);
}

TEST(SymbolCommands, DuplicateNames) {
  // Both commands run on the same document. The first copy takes S100, L101 and E102, so the
  // second starts at S103, and it finds "Ball copy" already in use.
  Document doc = library();
  ASSERT_TRUE(doc.apply(Command::SymbolDuplicate{SymbolId{30}, std::nullopt}));
  ASSERT_TRUE(doc.apply(Command::SymbolDuplicate{SymbolId{30}, std::nullopt}));
  EXPECT_EQ(symbol_of(doc, 100).name, "Ball copy");
  EXPECT_EQ(symbol_of(doc, 103).name, "Ball copy 2");

  const std::string long_name(200, 'x');
  // A name of 200 characters is already at the limit. The suffix " copy" needs 5 of them, so the
  // source name is cut to 195 instead of the command being refused.
  const Build long_named = [&] {
    Document d = library();
    d.symbols.at(SymbolId{30})->name = long_name;
    return d;
  };
  const std::string fitted =
      symbol_of(apply_ok(long_named, Command::SymbolDuplicate{SymbolId{30}, std::nullopt},
                         created({sym(100)})),
                100)
          .name;
  EXPECT_EQ(fitted, std::string(195, 'x') + " copy");

  EXPECT_EQ(symbol_of(apply_ok(with_library, Command::SymbolDuplicate{SymbolId{30}, "  Ball B "},
                               created({sym(100)})),
                      100)
                .name,
            "Ball B");
  // A name given by the caller is refused when it is taken; only the automatic name gets a number
  // to make it free.
  expect_refusal(with_library, Command::SymbolDuplicate{SymbolId{30}, "Holder"},
                 CoreError::invalid("A symbol named 'Holder' already exists."));
  expect_refusal(with_library, Command::SymbolDuplicate{SymbolId{30}, " "},
                 CoreError::invalid("Symbol name cannot be empty."));
  expect_refusal(with_library, Command::SymbolDuplicate{SymbolId{77}, "Free"},
                 CoreError::not_found("symbol S77"));
}

// symbol.delete

TEST(SymbolCommands, Delete) {
  struct Case {
    const char* name;
    std::uint64_t symbol;
    CoreError error;
  };
  // Each key that holds an instance counts as one use, so the single element E37 counts three
  // times for Ball. The uses are direct ones: Ball also shows on the stage through Holder, but
  // that adds nothing to its count. Key frame 0 is reported as frame 1.
  const Case cases[] = {
      {"placed only inside another symbol, standing in three keys", 30,
       CoreError::invalid(
           "Symbol 'Ball' is still used by 3 instance(s) (first: symbol 'Holder', layer 'Body', frame "
           "1). Delete or swap those instances first.")},
      {"placed on the main timeline", 35,
       CoreError::invalid(
           "Symbol 'Holder' is still used by 1 instance(s) (first: the main timeline, layer 'Stage', "
           "frame 1). Delete or swap those instances first.")},
      {"missing", 77, CoreError::not_found("symbol S77")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_library, Command::SymbolDelete{SymbolId{c.symbol}}, c.error);
  }

  const Document original = library();
  Document doc = original.clone();
  ASSERT_TRUE(doc.apply(Command::SymbolDelete{SymbolId{33}}));
  EXPECT_FALSE(doc.symbols.contains(SymbolId{33}));
  EXPECT_EQ(doc.symbols.size(), 2u);
  // These are pointer comparisons, here and for the root layers below. Equal contents in a
  // separate copy would fail them, so deleting one symbol must not copy the others or the main
  // timeline.
  EXPECT_EQ(doc.symbols.at(SymbolId{30}), original.symbols.at(SymbolId{30}))
      << "the other symbols stay shared";
  EXPECT_EQ(doc.root.layers, original.root.layers);
}

}  // namespace
}  // namespace kinu::core
