// The accessibility tree: one node per described widget, rebuilt every frame
// while accessibility is on, readable as JSON; and the widget events (clicks,
// focus, changes) reported with their descriptions.
//
// A widget hands a builder, not a description: the builder runs only when the
// tree is being built or the widget reports an event, so with accessibility off
// a frame formats no texts for widgets that nobody touched.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::ui {

class Context;

enum class Role : std::uint8_t {
  Unknown,
  Window,
  Label,  // static text: its text is the node's value, not its name
  Image,
  ListBoxOption,
  CheckBox,
  RadioButton,
  Button,
  Canvas,
  ColorWell,
  ComboBox,
  DisclosureTriangle,
  Grid,
  Group,
  MenuItemCheckBox,
  ScrollBar,
  Slider,
  TextInput,
  SpinButton,  // a number changed by dragging or typed in
  Status,      // a notice that is read out when the reader is free
  Alert,       // a notice that interrupts the reader
};
std::string_view role_name(Role role);

enum class Live : std::uint8_t { Off, Polite, Assertive };
enum class Toggled : std::uint8_t { False, True, Mixed };

// What a widget says about itself.
struct WidgetInfo {
  Role role = Role::Unknown;
  bool enabled = true;
  std::string label;                      // empty: not applied
  std::optional<std::string> value_text;  // applied even when empty
  std::optional<bool> selected;
};

struct BoundsD {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const BoundsD&) const = default;
};

struct AccessNode {
  Id id;
  Id parent;
  Role role = Role::Unknown;
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<std::string> description;
  // The hover text a disabled widget shows (why it is disabled). Kept apart from the description,
  // which speaks of the widget itself and which only the hover texts of enabled widgets give.
  std::optional<std::string> disabled_hover_text;
  Live live = Live::Off;
  BoundsD bounds;
  // The part of `bounds` its area shows, when that is less (scrolled partly or wholly away).
  std::optional<BoundsD> shown;
  bool disabled = false;
  std::optional<Toggled> toggled;
  std::vector<Id> labelled_by;
  bool clickable = false;
  bool draggable = false;
  bool focusable = false;
  std::vector<Id> children;
};

// Which widgets the pointer reached in a frame, so that a test can tell that a control, not an
// area under it, took the hover, the press or the drag, and whose hover text is showing.
struct PointerReach {
  std::optional<Id> hovered;
  std::optional<Id> held;  // a pointer button went down on it and is still down
  bool dragged = false;    // the held widget is being dragged
  std::optional<Id> hover_text;
};

// What assistive technology (or a test) asks a widget to do.
enum class AccessAction : std::uint8_t { Click };

enum class WidgetEventKind : std::uint8_t {
  Clicked,
  DoubleClicked,
  TripleClicked,
  FocusGained,
  ValueChanged
};

struct WidgetEvent {
  WidgetEventKind kind;
  Id id;
  WidgetInfo info;
};

class AccessTree {
 public:
  AccessTree() { begin_pass(false); }
  // Starts a frame: the nodes and events of the last one are dropped.
  void begin_pass(bool build);
  bool building() const { return building_; }

  // The node of a widget id in this frame; none while the tree is not built.
  AccessNode* node(Id id);
  const AccessNode* node(Id id) const;
  // Creates (or finds) the node of `id` under `parent`; the root has id 0.
  AccessNode& node_under(Id id, Id parent);
  const AccessNode& root() const { return nodes_.at(Id{}); }

  // Applies a description to the node of a response (creating it) and records
  // the response's events with it. Runs only when wanted; see `describe`.
  void apply(const Response& response, const WidgetInfo& info);
  bool wants(const Response& response) const;

  // A hover text: the node's description when it has none, and its name when it
  // is not a text label, nobody labels it and it has no non-empty name yet.
  void apply_hover_text(Id id, std::string_view text);
  // The hover text of a disabled widget: its node's `disabled_hover_text`, when the node is
  // disabled and has none yet.
  void apply_disabled_hover_text(Id id, std::string_view text);
  // Marks the node of `id` as named by the node of `label` (once per label).
  void set_labelled_by(Id id, Id label);

  // The first node in tree order that reads as `text` (its name, or a text label's
  // value), with that role when one is given.
  const AccessNode* find(std::string_view text, std::optional<Role> role = std::nullopt) const;

  // An action for the widget `id`, carried out in the next frame that begins (the
  // widget then reports it as if the user had done it); older requests are dropped.
  void request_action(Id id, AccessAction action);
  // The request the current frame carries out, if any.
  const std::optional<std::pair<Id, AccessAction>>& current_action() const {
    return current_action_;
  }

  const std::vector<WidgetEvent>& events() const { return events_; }

  // Noted by the toolkit's interaction and hover-text code in every frame, tree built or not.
  void note_pointer(const Response& response);
  void note_hover_text(Id id) { reach_.hover_text = id; }
  const PointerReach& reach() const { return reach_; }

  // The tree from the root, children in the order they were added, with the frame's pointer
  // reach on the root when it reached anything; object keys in ascending byte order.
  std::string to_json() const;

 private:
  bool building_ = false;
  std::unordered_map<Id, AccessNode> nodes_;
  std::vector<WidgetEvent> events_;
  PointerReach reach_;
  std::optional<std::pair<Id, AccessAction>> requested_action_;
  std::optional<std::pair<Id, AccessAction>> current_action_;
};

// Attaches a widget description built by `build` (a callable returning a
// `WidgetInfo`) to a response: the builder runs only while the tree is built
// or when the response reports a click, a focus gain or a change.
template <class Build>
void describe(AccessTree& tree, const Response& response, Build&& build) {
  if (!tree.wants(response)) return;
  tree.apply(response, build());
}

}  // namespace kinu::ui
