/*
 * Builds a tree of accessibility nodes from the responses of widgets, lists what happened to them
 * as events, and writes the tree as JSON. begin_pass comes first: it empties the nodes, events and
 * pointer state and puts back a root window under the default id, where searches and the JSON
 * start. apply then reports events in any pass but fills nodes only in a building one. The
 * hover-text and label methods change a node that already exists in the same pass; without one
 * they do nothing.
 */
#include "ui/access.hpp"

#include <algorithm>
#include <cstdio>

#include "text.hpp"

namespace kinu::ui {
namespace {

void json_string(std::string& out, std::string_view text) {
  out += '"';
  // The byte must be unsigned: as a negative char, a UTF-8 byte from 0x80 up would pass the test
  // for control characters below and be escaped instead of copied.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string id_text(Id id) {
  // Padding to 16 hex digits gives ids the same length, so 42 becomes 000000000000002a. As a
  // string it also survives JSON readers that hold numbers as doubles and would round large ids.
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id.value));
  return buf;
}

std::string_view live_name(Live live) {
  switch (live) {
    case Live::Off: return "off";
    case Live::Polite: return "polite";
    case Live::Assertive: return "assertive";
  }
  return "off";
}

std::string_view toggled_name(Toggled t) {
  switch (t) {
    case Toggled::False: return "false";
    case Toggled::True: return "true";
    case Toggled::Mixed: return "mixed";
  }
  return "mixed";
}

// Starts with a comma, so it can only follow another member. Unset ids are left out, and
// hover_text goes before hovered because '_' (0x5F) sorts below 'e' (0x65).
void reach_json(std::string& out, const PointerReach& reach) {
  out += ",\"reach\":{\"dragged\":";
  out += reach.dragged ? "true" : "false";
  const std::pair<const char*, const std::optional<Id>*> ids[] = {
      {"held", &reach.held}, {"hover_text", &reach.hover_text}, {"hovered", &reach.hovered}};
  for (const auto& [key, id] : ids) {
    if (!*id) continue;
    out += ",\"";
    out += key;
    out += "\":\"";
    out += id_text(**id);
    out += '"';
  }
  out += '}';
}

// Keys are written in ascending byte order; `reach` only on the root.
void node_json(std::string& out, const std::unordered_map<Id, AccessNode>& nodes,
               const AccessNode& n, const PointerReach* reach) {
  out += "{\"bounds\":[";
  const double sides[4] = {n.bounds.left, n.bounds.top, n.bounds.right, n.bounds.bottom};
  for (int i = 0; i < 4; ++i) {
    if (i) out += ',';
    out += core::format_number(sides[i]);
  }
  out += ']';
  out += ",\"children\":[";
  bool first = true;
  for (Id child : n.children) {
    auto it = nodes.find(child);
    if (it == nodes.end()) continue;
    if (!first) out += ',';
    first = false;
    node_json(out, nodes, it->second, nullptr);
  }
  out += "]";
  out += ",\"clickable\":";
  out += n.clickable ? "true" : "false";
  if (n.description) {
    out += ",\"description\":";
    json_string(out, *n.description);
  }
  if (n.disabled_hover_text) {
    out += ",\"disabled_hover_text\":";
    json_string(out, *n.disabled_hover_text);
  }
  if (n.draggable) out += ",\"draggable\":true";
  out += ",\"enabled\":";
  out += n.disabled ? "false" : "true";
  out += ",\"focusable\":";
  out += n.focusable ? "true" : "false";
  out += ",\"id\":\"";
  out += id_text(n.id);
  out += '"';
  if (!n.labelled_by.empty()) {
    out += ",\"labelled_by\":[";
    for (std::size_t i = 0; i < n.labelled_by.size(); ++i) {
      if (i) out += ',';
      out += '"';
      out += id_text(n.labelled_by[i]);
      out += '"';
    }
    out += "]";
  }
  out += ",\"live\":\"";
  out += live_name(n.live);
  out += "\"";
  if (n.name) {
    out += ",\"name\":";
    json_string(out, *n.name);
  }
  // A dragged flag alone does not bring out the object: it means something only beside a held id,
  // and note_pointer sets the two together.
  if (reach && (reach->hovered || reach->held || reach->hover_text)) reach_json(out, *reach);
  out += ",\"role\":\"";
  out += role_name(n.role);
  out += "\"";
  if (n.shown) {
    out += ",\"shown\":[";
    const double parts[4] = {n.shown->left, n.shown->top, n.shown->right, n.shown->bottom};
    for (int i = 0; i < 4; ++i) {
      if (i) out += ',';
      out += core::format_number(parts[i]);
    }
    out += ']';
  }
  if (n.toggled) {
    out += ",\"toggled\":\"";
    out += toggled_name(*n.toggled);
    out += "\"";
  }
  if (n.value) {
    out += ",\"value\":";
    json_string(out, *n.value);
  }
  out += "}";
}

}  // namespace

std::string_view role_name(Role role) {
  switch (role) {
    case Role::Unknown: return "unknown";
    case Role::Window: return "window";
    case Role::Label: return "label";
    case Role::Image: return "image";
    case Role::ListBoxOption: return "list_box_option";
    case Role::CheckBox: return "check_box";
    case Role::RadioButton: return "radio_button";
    case Role::Button: return "button";
    case Role::Canvas: return "canvas";
    case Role::ColorWell: return "color_well";
    case Role::ComboBox: return "combo_box";
    case Role::DisclosureTriangle: return "disclosure_triangle";
    case Role::Grid: return "grid";
    case Role::Group: return "group";
    case Role::MenuItemCheckBox: return "menu_item_check_box";
    case Role::ScrollBar: return "scroll_bar";
    case Role::Slider: return "slider";
    case Role::TextInput: return "text_input";
    case Role::SpinButton: return "spin_button";
    case Role::Status: return "status";
    case Role::Alert: return "alert";
  }
  return "unknown";
}

void AccessTree::begin_pass(bool build) {
  // An action requested during one pass is current for the whole next pass and gone in the one
  // after, unless requested again.
  current_action_ = std::exchange(requested_action_, std::nullopt);
  building_ = build;
  // Pointers handed out earlier by node or find dangle from here on. The root is added back even
  // when nothing is built, since find and to_json look it up without a check.
  nodes_.clear();
  events_.clear();
  reach_ = {};
  AccessNode root;
  root.role = Role::Window;
  nodes_.emplace(Id{}, std::move(root));
}

AccessNode* AccessTree::node(Id id) {
  if (!building_) return nullptr;
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

const AccessNode* AccessTree::node(Id id) const {
  if (!building_) return nullptr;
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

// The first call for an id decides its place: later calls return the same node and ignore parent.
// An unknown parent sends the node to the root's children, while its parent field keeps the id
// that was given.
AccessNode& AccessTree::node_under(Id id, Id parent) {
  auto [it, inserted] = nodes_.try_emplace(id);
  if (inserted) {
    it->second.id = id;
    it->second.parent = parent;
    auto p = nodes_.find(parent);
    if (p == nodes_.end()) p = nodes_.find(Id{});
    p->second.children.push_back(id);
  }
  return it->second;
}

// The five flags are those that apply turns into events, so a false answer means apply would have
// no effect.
bool AccessTree::wants(const Response& r) const {
  return building_ || r.clicked || r.double_clicked || r.triple_clicked || r.gained_focus ||
         r.changed;
}

void AccessTree::apply(const Response& r, const WidgetInfo& info) {
  auto report = [&](bool happened, WidgetEventKind kind) {
    if (happened) events_.push_back(WidgetEvent{kind, r.id, info});
  };
  report(r.clicked, WidgetEventKind::Clicked);
  report(r.double_clicked, WidgetEventKind::DoubleClicked);
  report(r.triple_clicked, WidgetEventKind::TripleClicked);
  report(r.gained_focus, WidgetEventKind::FocusGained);
  report(r.changed, WidgetEventKind::ValueChanged);
  if (!building_) return;

  // Widgets hang under the node of their layer, which is created as a window on first use.
  AccessNode& layer = node_under(r.layer.id, Id{});
  if (layer.id != Id{}) layer.role = Role::Window;
  AccessNode& n = node_under(r.id, r.layer.id);
  n.role = info.role;
  if (!info.label.empty()) {
    // A label's text is its content, so it goes into value, which is where find_in looks for
    // labels; other roles carry it as their name.
    if (info.role == Role::Label) {
      n.value = info.label;
    } else {
      n.name = info.label;
    }
  }
  if (info.value_text) n.value = *info.value_text;
  if (info.selected) {
    n.toggled = *info.selected ? Toggled::True : Toggled::False;
  } else if (info.role == Role::CheckBox) {
    // A check box that gives no selected state is taken as undecided; other roles without one keep
    // toggled as it was.
    n.toggled = Toggled::Mixed;
  }
  n.disabled = !info.enabled || !r.enabled;
  n.bounds = BoundsD{r.rect.min.x, r.rect.min.y, r.rect.max.x, r.rect.max.y};
  n.shown.reset();
  // Set only when the clip cuts something off. Under a clip from x 20 to 60, a widget from 0 to
  // 100 shows 20 to 60; one from 0 to 10 lies wholly outside and collapses to 20 to 20, since
  // right and bottom are never let below left and top.
  if (r.clip && (r.clip->min.x > r.rect.min.x || r.clip->min.y > r.rect.min.y ||
                 r.clip->max.x < r.rect.max.x || r.clip->max.y < r.rect.max.y)) {
    const double l = std::max<double>(r.rect.min.x, r.clip->min.x);
    const double t = std::max<double>(r.rect.min.y, r.clip->min.y);
    n.shown = BoundsD{l, t, std::max<double>(l, std::min<double>(r.rect.max.x, r.clip->max.x)),
                      std::max<double>(t, std::min<double>(r.rect.max.y, r.clip->max.y))};
  }
  n.clickable = r.sense.click;
  n.draggable = r.sense.drag;
  n.focusable = r.sense.focusable;
}

// The last response wins when several are hovered or held in a pass, and dragged always belongs to
// the same widget as held.
void AccessTree::note_pointer(const Response& r) {
  if (r.hovered) reach_.hovered = r.id;
  if (r.pointer_down_on) {
    reach_.held = r.id;
    reach_.dragged = r.dragged;
  }
}

void AccessTree::apply_hover_text(Id id, std::string_view text) {
  AccessNode* n = node(id);
  if (!n) return;
  // The first hover text becomes the description. It also serves as the name of a node that is no
  // label, has no labelled_by and no non-empty name, so set_labelled_by has to come earlier to
  // prevent that.
  if (!n->description) n->description = std::string(text);
  if (n->role == Role::Label || !n->labelled_by.empty()) return;
  if (n->name && !n->name->empty()) return;
  n->name = std::string(text);
}

void AccessTree::apply_disabled_hover_text(Id id, std::string_view text) {
  AccessNode* n = node(id);
  if (n && n->disabled && !n->disabled_hover_text) n->disabled_hover_text = std::string(text);
}

void AccessTree::set_labelled_by(Id id, Id label) {
  AccessNode* n = node(id);
  if (!n) return;
  if (std::find(n->labelled_by.begin(), n->labelled_by.end(), label) == n->labelled_by.end()) {
    n->labelled_by.push_back(label);
  }
}

namespace {

const AccessNode* find_in(const std::unordered_map<Id, AccessNode>& nodes, const AccessNode& n,
                          std::string_view text, std::optional<Role> role) {
  // A node is tested before its children, and children in the order they were added, so the first
  // match in that order wins. The whole text must be equal; a part of it is not enough.
  const bool reads =
      n.role == Role::Label ? n.value && *n.value == text : n.name && *n.name == text;
  if (reads && (!role || n.role == *role)) return &n;
  for (Id child : n.children) {
    auto it = nodes.find(child);
    if (it == nodes.end()) continue;
    if (const AccessNode* found = find_in(nodes, it->second, text, role)) return found;
  }
  return nullptr;
}

}  // namespace

const AccessNode* AccessTree::find(std::string_view text, std::optional<Role> role) const {
  return find_in(nodes_, nodes_.at(Id{}), text, role);
}

void AccessTree::request_action(Id id, AccessAction action) {
  // A second request before the next begin_pass replaces the first.
  requested_action_ = std::pair{id, action};
}

std::string AccessTree::to_json() const {
  std::string out;
  node_json(out, nodes_, nodes_.at(Id{}), &reach_);
  return out;
}

}  // namespace kinu::ui
