// The accessibility tree: descriptions applied to nodes, lazy builders, widget
// events, hover texts, and the tree as JSON.
#include "ui/access.hpp"

#include <gtest/gtest.h>

namespace kinu::ui {
namespace {

// Builds an enabled, clickable response in the layer "panel". The id comes from the name alone, so
// two calls with the same name mean the same node.
Response widget(const char* id, ScreenRect rect = {{1, 2}, {3, 4}}) {
  Response r;
  r.id = make_id(id);
  r.rect = rect;
  r.layer = AreaLayer{Order::Middle, make_id("panel")};
  r.sense = Sense::clicks();
  return r;
}

TEST(AccessTree, BuildersRunOnlyWhenTheTreeIsBuiltOrAnEventIsReported) {
  AccessTree tree;
  int built = 0;
  auto builder = [&] {
    ++built;
    return WidgetInfo{Role::Button, true, "Home", std::nullopt, std::nullopt};
  };
  // False starts a frame in which no tree is built, so only an event can give a reason to run the
  // builder.
  tree.begin_pass(false);
  Response idle = widget("kinu_home");
  describe(tree, idle, builder);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(tree.node(idle.id), nullptr);

  Response clicked = idle;
  clicked.clicked = true;
  clicked.double_clicked = true;
  describe(tree, clicked, builder);
  // Two events came from this one response, yet the builder ran once: both share the same
  // description.
  EXPECT_EQ(built, 1);
  ASSERT_EQ(tree.events().size(), 2u);
  EXPECT_EQ(tree.events()[0].kind, WidgetEventKind::Clicked);
  EXPECT_EQ(tree.events()[1].kind, WidgetEventKind::DoubleClicked);
  EXPECT_EQ(tree.events()[0].info.label, "Home");
  EXPECT_EQ(tree.node(clicked.id), nullptr) << "events do not build the tree";

  // A new pass drops the events of the last one. The idle response reports none, so the second
  // build below is owed to the tree alone.
  tree.begin_pass(true);
  EXPECT_TRUE(tree.events().empty());
  describe(tree, idle, builder);
  EXPECT_EQ(built, 2);
  ASSERT_NE(tree.node(idle.id), nullptr);
}

TEST(AccessTree, DescriptionsBecomeNodeProperties) {
  struct Case {
    const char* name;
    WidgetInfo info;
    bool response_enabled;
    std::optional<std::string> node_name;
    std::optional<std::string> node_value;
    std::optional<Toggled> toggled;
    bool disabled;
  };
  // In the descriptions the fields are role, enabled, label, value text and selected state. An
  // empty brace means absent, which differs from "": the combo box expects a value that is present
  // but empty, the unlabelled button no name at all.
  const Case cases[] = {
      {"a text label's text is its value",
       {Role::Label, true, "Export", {}, {}},
       true,
       {},
       "Export",
       {},
       false},
      {"an empty label gives no name", {Role::Button, true, "", {}, {}}, true, {}, {}, {}, false},
      {"a value text applies even when empty",
       {Role::ComboBox, true, "Gap Size", "", {}},
       true,
       "Gap Size",
       "",
       {},
       false},
      {"a colour well",
       {Role::ColorWell, true, "Color", "#ff0000ff", {}},
       true,
       "Color",
       "#ff0000ff",
       {},
       false},
      {"selected off",
       {Role::Button, true, "Top left", {}, false},
       true,
       "Top left",
       {},
       Toggled::False,
       false},
      {"a check box without a state is mixed",
       {Role::CheckBox, true, "Snap", {}, {}},
       true,
       "Snap",
       {},
       Toggled::Mixed,
       false},
      {"disabled by its description",
       {Role::Button, false, "Save", {}, {}},
       true,
       "Save",
       {},
       {},
       true},
      {"disabled by its area", {Role::Button, true, "Save", {}, {}}, false, "Save", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccessTree tree;
    tree.begin_pass(true);
    Response r = widget("w");
    // A widget can be disabled by its response or by its description; either one is enough to mark
    // the node, as the last two cases show.
    r.enabled = c.response_enabled;
    tree.apply(r, c.info);
    const AccessNode* n = tree.node(r.id);
    // A failed ASSERT leaves the whole test, so later cases would not run; the trace above names
    // the case that stopped it.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, c.info.role);
    EXPECT_EQ(n->name, c.node_name);
    EXPECT_EQ(n->value, c.node_value);
    EXPECT_EQ(n->toggled, c.toggled);
    EXPECT_EQ(n->disabled, c.disabled);
    // The rectangle's two corners become the bounds unchanged, here from the default of widget().
    EXPECT_EQ(n->bounds, (BoundsD{1, 2, 3, 4}));
    EXPECT_TRUE(n->clickable);
    // The node hangs under its layer, whose own node nobody described here.
    EXPECT_EQ(n->parent, r.layer.id);
  }
}

TEST(AccessTree, HoverTextFillsDescriptionAndMissingName) {
  struct Case {
    const char* name;
    WidgetInfo info;
    bool labelled_by_another;
    std::optional<std::string> expect_name;
  };
  // A missing name is expected for two separate reasons: a text label carries its text as its
  // value, and a node labelled by another already has a source for its name.
  const Case cases[] = {
      {"a button without a label is named by its hover text",
       {Role::Button, true, "", {}, {}},
       false,
       "Hint"},
      {"a named button keeps its name", {Role::Button, true, "Play", {}, {}}, false, "Play"},
      {"a text label never gets a name", {Role::Label, true, "Title", {}, {}}, false, std::nullopt},
      {"a node labelled by another keeps no name",
       {Role::Slider, true, "", {}, {}},
       true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccessTree tree;
    tree.begin_pass(true);
    Response r = widget("w");
    tree.apply(r, c.info);
    // The link has to be in place before the hover text arrives, because that call decides whether
    // the text also becomes the name.
    if (c.labelled_by_another) tree.node(r.id)->labelled_by.push_back(make_id("caption"));
    tree.apply_hover_text(r.id, "Hint");
    // This also guards the name: the unlabelled button took "Hint" from the first call and must
    // not change to "Second".
    tree.apply_hover_text(r.id, "Second");  // the first description stays
    EXPECT_EQ(tree.node(r.id)->description, "Hint");
    EXPECT_EQ(tree.node(r.id)->name, c.expect_name);
  }
  AccessTree off;
  off.begin_pass(false);
  off.apply_hover_text(make_id("w"), "Hint");  // no tree: nothing to do
  EXPECT_EQ(off.node(make_id("w")), nullptr);
}

TEST(AccessTree, JsonListsNodesUnderTheirLayers) {
  AccessTree tree;
  tree.begin_pass(true);
  Response title = widget("title", {{0, 0}, {10, 5}});
  // Ids are set by hand so that the JSON below can spell them out, Id{3} as sixteen hex digits
  // ending in 3.
  title.layer.id = Id{2};
  title.id = Id{3};
  title.sense = Sense::hover();
  tree.apply(title, {Role::Label, true, "Say \"hi\"", {}, {}});
  // The copy keeps layer 2, which makes the box a sibling of the title; id, rectangle and sense
  // are then replaced.
  Response box = title;
  box.id = Id{4};
  box.rect = {{0, 5}, {10.5f, 9}};
  box.sense = Sense::clicks();
  tree.apply(box, {Role::CheckBox, true, "On", {}, true});
  // Liveness is set on the node itself, after apply has created it; the box keeps the default
  // "off".
  tree.node(Id{3})->live = Live::Polite;

  // The text is compared whole, so key order matters: keys are alphabetical, and absent ones such
  // as the title's name or the box's value are left out. The root has id 0, and layer 2 appears as
  // a window with zero bounds because no response described it.
  EXPECT_EQ(
      tree.to_json(),
      "{\"bounds\":[0,0,0,0],\"children\":["
      "{\"bounds\":[0,0,0,0],\"children\":["
      "{\"bounds\":[0,0,10,5],\"children\":[],\"clickable\":false,\"enabled\":true,\"focusable\":false,"
      "\"id\":\"0000000000000003\",\"live\":\"polite\",\"role\":\"label\",\"value\":\"Say \\\"hi\\\"\"},"
      "{\"bounds\":[0,5,10.5,9],\"children\":[],\"clickable\":true,\"enabled\":true,\"focusable\":true,"
      "\"id\":\"0000000000000004\",\"live\":\"off\",\"name\":\"On\",\"role\":\"check_box\",\"toggled\":\"true\"}"
      "],\"clickable\":false,\"enabled\":true,\"focusable\":false,\"id\":\"0000000000000002\",\"live\":\"off\","
      "\"role\":\"window\"}"
      "],\"clickable\":false,\"enabled\":true,\"focusable\":false,\"id\":\"0000000000000000\",\"live\":\"off\","
      "\"role\":\"window\"}");
}

// What the pointer reached in the frame is written on the root, with the widgets that sense drags
// and the part of a widget its scroll view shows; a new frame forgets the reach.
TEST(AccessTree, JsonTellsWhatThePointerReached) {
  AccessTree tree;
  tree.begin_pass(true);
  Response row = widget("row", {{0, 0}, {10, 5}});
  row.layer.id = Id{2};
  row.id = Id{3};
  // Sensing drags is what adds "draggable" to the JSON; the widgets of the previous test, which
  // sense none, have no such key.
  row.sense = Sense::click_and_drag();
  // The clip ends at y = 4 and the row at 5, so "shown" is [0,0,10,4] while the bounds keep the
  // full height.
  row.clip = ScreenRect{{0, 0}, {10, 4}};
  row.hovered = row.pointer_down_on = row.dragged = true;
  tree.note_pointer(row);
  // Id 5 has no node in the tree; the reach reports the id all the same.
  tree.note_hover_text(Id{5});
  tree.apply(row, {Role::Button, true, "Row", {}, {}});

  // Held comes from pointer_down_on, which was set together with hovered and dragged above.
  EXPECT_EQ(tree.reach().held, Id{3});
  EXPECT_TRUE(tree.reach().dragged);
  EXPECT_EQ(
      tree.to_json(),
      "{\"bounds\":[0,0,0,0],\"children\":["
      "{\"bounds\":[0,0,0,0],\"children\":["
      "{\"bounds\":[0,0,10,5],\"children\":[],\"clickable\":true,\"draggable\":true,"
      "\"enabled\":true,\"focusable\":true,\"id\":\"0000000000000003\",\"live\":\"off\","
      "\"name\":\"Row\",\"role\":\"button\",\"shown\":[0,0,10,4]}"
      "],\"clickable\":false,\"enabled\":true,\"focusable\":false,\"id\":\"0000000000000002\","
      "\"live\":\"off\",\"role\":\"window\"}"
      "],\"clickable\":false,\"enabled\":true,\"focusable\":false,\"id\":\"0000000000000000\","
      "\"live\":\"off\",\"reach\":{\"dragged\":true,\"held\":\"0000000000000003\","
      "\"hover_text\":\"0000000000000005\",\"hovered\":\"0000000000000003\"},\"role\":\"window\"}");

  // The reach belongs to one frame, so starting the next clears all three ids even though the
  // pointer reported nothing new.
  tree.begin_pass(true);
  EXPECT_FALSE(tree.reach().held || tree.reach().hovered || tree.reach().hover_text);
}

TEST(AccessTree, WidgetsAreFoundByWhatTheyReadAndLabelledOnce) {
  AccessTree tree;
  tree.begin_pass(true);
  Response caption = widget("caption");
  tree.apply(caption, {Role::Label, true, "Width", {}, {}});
  Response field = widget("field");
  tree.apply(field, {Role::SpinButton, true, "", "12 px", {}});
  Response button = widget("button");
  tree.apply(button, {Role::Button, true, "Width", {}, {}});
  // Caption and button both read "Width". Without a role the caption is found, having been applied
  // first; naming the role passes over it to the button.
  EXPECT_EQ(tree.find("Width")->id, caption.id)
      << "a text label reads as its value; the first in tree order wins";
  EXPECT_EQ(tree.find("Width", Role::Button)->id, button.id);
  EXPECT_EQ(tree.find("12 px"), nullptr) << "a field's value is no name";
  tree.set_labelled_by(field.id, caption.id);
  // The repeated call must leave a single entry in the list, so a caller may link the same pair
  // again without harm.
  tree.set_labelled_by(field.id, caption.id);
  EXPECT_EQ(tree.node(field.id)->labelled_by, std::vector<Id>{caption.id});
  // Role and value stand next to each other because keys are sorted and the field has no toggled
  // state to come between them.
  EXPECT_NE(tree.to_json().find("\"role\":\"spin_button\",\"value\":\"12 px\""), std::string::npos);
}

TEST(AccessTree, AnActionIsCarriedOutInTheNextFrameOnly) {
  AccessTree tree;
  tree.begin_pass(true);
  // The request is made after the pass has begun, so it waits for the next begin_pass to become
  // current.
  tree.request_action(make_id("row"), AccessAction::Click);
  EXPECT_EQ(tree.current_action(), std::nullopt) << "not in the frame it was asked in";
  tree.begin_pass(true);
  ASSERT_TRUE(tree.current_action().has_value());
  EXPECT_EQ(tree.current_action()->first, make_id("row"));
  tree.begin_pass(true);
  // The action lasts one frame and is dropped even though no widget took it up.
  EXPECT_EQ(tree.current_action(), std::nullopt);
}

}  // namespace
}  // namespace kinu::ui
