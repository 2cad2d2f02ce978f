// The reach sweep: in states that together show every control of both workspaces, every item the
// accessibility tree lists is tried as the pointer meets it, through the toolkit's own input
// path (the raw-input hook). Resting on a point of the item that nothing drawn over it covers,
// past the hover delay, shows the item's hover text (a disabled item's, the one it shows while
// disabled); a press on a button or row goes to the item itself (released off the window, so that
// nothing runs); a press, move and release on an item that senses drags gives the item the drag,
// not the area under it; a secondary click on each place that offers a context menu opens a menu;
// a click on a dialog's check box or radio button is the item's. The tree's pointer reach and
// widget events say which widget took each.
// KINU_SWEEP_SHOTS names a folder for a picture and the tree of every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "doc/session.hpp"
#include "app/dialog_state.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "prefs/layout_rules.hpp"
#include "studio_prefs.hpp"
#include "ui/access.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::reach_sweep {
namespace {

enum class Kind { Hover, Press, Drag, ContextMenu, Click };
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Hover: return "rest";
    case Kind::Press: return "press";
    case Kind::Drag: return "drag";
    case Kind::ContextMenu: return "secondary click";
    case Kind::Click: return "click";
  }
  return "?";
}

// Faults the sweep finds that are not mended yet: each may fail here, in any state of its
// workspace, until its mend lands, and must be taken off the list then (a listed fault that no
// longer fails fails the sweep).
struct KnownFault {
  const char* workspace;  // "modern" or "classic"
  const char* item;       // the item's name in the tree, or the place's
  Kind kind;
  const char* what;
  const char* state = "";  // the end of the state's name, where only one state shows it
};
// Found by the sweep and not yet mended.
const std::vector<KnownFault> unmended_faults = {};

// An item as the tree listed it.
struct Item {
  ui::Id id;
  std::string name;
  ui::Role role = ui::Role::Unknown;
  std::optional<std::string> hover_text;
  bool disabled = false;
  bool clickable = false;
  bool draggable = false;
};

std::string name_of(const ui::AccessNode& n) {
  if (n.name && !n.name->empty()) return *n.name;
  if (n.value && !n.value->empty()) return *n.value;
  return std::string("(unnamed ") + std::string(ui::role_name(n.role)) + ")";
}

// The part of the node its area shows.
ui::ScreenRect rect_of(const ui::AccessNode& n) {
  const ui::BoundsD& b = n.shown.value_or(n.bounds);
  return {{static_cast<float>(b.left), static_cast<float>(b.top)},
          {static_cast<float>(b.right), static_cast<float>(b.bottom)}};
}

// The tree's nodes in drawing order (a node's widgets after it), with the layer windows left out.
void in_order(const ui::AccessTree& tree, const ui::AccessNode& from,
              std::vector<const ui::AccessNode*>& out) {
  for (const ui::Id child : from.children) {
    const ui::AccessNode* n = tree.node(child);
    if (n == nullptr) continue;
    if (n->role != ui::Role::Window) out.push_back(n);
    in_order(tree, *n, out);
  }
}
std::vector<const ui::AccessNode*> nodes_of(ui::Context& ctx) {
  std::vector<const ui::AccessNode*> out;
  in_order(ctx.access(), ctx.access().root(), out);
  return out;
}

// Whether a node takes the pointer where it lies over another: it senses it or has a hover text.
bool takes_pointer(const ui::AccessNode& n) {
  return n.clickable || n.draggable || n.focusable || n.description.has_value() ||
         n.disabled_hover_text.has_value();
}

// The layer window a node hangs under.
ui::Id layer_of(ui::Context& ctx, const ui::AccessNode& n) {
  const ui::AccessNode* at = &n;
  while (at->role != ui::Role::Window && at->parent != ui::Id{}) {
    const ui::AccessNode* up = ctx.access().node(at->parent);
    if (up == nullptr) break;
    at = up;
  }
  return at->id;
}

bool within(const ui::AccessTree& tree, const ui::AccessNode& m, ui::Id ancestor) {
  for (ui::Id p = m.parent; p != ui::Id{};) {
    if (p == ancestor) return true;
    const ui::AccessNode* pn = tree.node(p);
    if (pn == nullptr) return false;
    p = pn->parent;
  }
  return false;
}

// A point of the node inside the window where its own layer is the topmost one and no node
// drawn after it in that layer covers it; none when there is no such point.
// A layer `above` the workspace's (a menu's) is taken as the topmost: the tree hangs the rows of
// a submenu under the menu it opens from, where the toolkit's areas list it as a layer of its own.
std::optional<ui::Vec2> open_point(ui::Context& ctx, const std::vector<const ui::AccessNode*>& all,
                                   const ui::AccessNode& n, bool above) {
  const ui::ScreenRect r = rect_of(n);
  const ui::ScreenRect screen = ctx.screen_rect();
  const ui::Id layer = layer_of(ctx, n);
  std::vector<ui::ScreenRect> over;
  bool after = false;
  for (const ui::AccessNode* m : all) {
    if (m == &n) {
      after = true;
      continue;
    }
    // The node's own parts (a row's buttons) are tried on their own; other layers are ranked by
    // the toolkit's areas below.
    if (!after || !takes_pointer(*m) || within(ctx.access(), *m, n.id) ||
        layer_of(ctx, *m) != layer)
      continue;
    const ui::ScreenRect mr = rect_of(*m);
    if (mr.max.x <= r.min.x || mr.min.x >= r.max.x || mr.max.y <= r.min.y || mr.min.y >= r.max.y)
      continue;
    over.push_back(mr);
  }
  const auto open = [&](ui::Vec2 p) {
    if (p.x < screen.min.x + 1 || p.y < screen.min.y + 1 || p.x > screen.max.x - 2 ||
        p.y > screen.max.y - 2)
      return false;
    const std::optional<ui::AreaLayer> top = ctx.areas().layer_at(p);
    if (!above && (!top || top->id != layer)) return false;
    return std::none_of(over.begin(), over.end(), [&](const ui::ScreenRect& o) {
      return p.x >= o.min.x && p.x < o.max.x && p.y >= o.min.y && p.y < o.max.y;
    });
  };
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  if (w < 1 || h < 1) return std::nullopt;
  for (int steps : {2, 6, 16}) {
    for (int j = 1; j < steps; ++j) {
      for (int i = 1; i < steps; ++i) {
        // The middle first, then ever finer grids.
        const float fx = steps == 2 ? 0.5f : static_cast<float>(i) / static_cast<float>(steps);
        const float fy = steps == 2 ? 0.5f : static_cast<float>(j) / static_cast<float>(steps);
        const ui::Vec2 p{std::floor(r.min.x + w * fx) + 0.5f, std::floor(r.min.y + h * fy) + 0.5f};
        if (open(p)) return p;
      }
    }
  }
  return std::nullopt;
}

// One step of the sweep's input: events for the frames after the one just drawn (the clock leaps
// `leap_secs` at the frame `leap_at` of them), the frames to wait after the last, and what to do
// then.
struct Plan;
// Runs after a frame is drawn; none: ask again after the next frame.
using Task = std::function<std::optional<Plan>(ui::Context&)>;
struct Plan {
  std::vector<std::vector<ui::Event>> frames;
  int wait = 0;
  Task then;
  std::size_t leap_at = 0;
  double leap_secs = 0;
};

struct Failure {
  std::string state;
  std::string item;
  Kind kind;
  std::string what;
};

// A place of a state that gives a context menu: the point to click in this frame, none while it
// is not shown.
struct ContextPlace {
  std::string name;
  std::function<std::optional<ui::Vec2>(App&, ui::Context&)> at;
};
struct State {
  std::string name;
  // Sets the studio into the state (after Escape closed what was open).
  std::function<void(App&)> set;
  // Then clicks on these items, and rests on the last of `rest_on` (a submenu's row).
  std::vector<std::string> clicks;
  std::vector<std::string> rest_on;
  std::vector<ContextPlace> context_menus;
  // Only the items of layers the workspace's plain state does not show (a dialog's, a menu's).
  bool on_top = false;
  // Off: the state only shows which layers the workspace has, for the states on top.
  bool try_items = true;
  // A menu: each of its rows is rested on in the end, and a submenu it opens is swept too.
  bool probe_rows = false;
  // A dialog: its check boxes and radio buttons are clicked through in the end, their clicks
  // changing only the dialog's own choices, which the next state's dialog starts without.
  bool click_choices = false;
};

struct Tally {
  std::size_t states = 0;
  std::size_t items = 0;
  std::size_t fresh = 0;  // not shown the same in an earlier state
  std::size_t rests = 0, presses = 0, drags = 0, menus = 0;
  std::size_t disabled_rests = 0;  // on disabled items, for the hover text they show so
  std::size_t clicks = 0;
  std::vector<std::string> covered;  // items no point of which lies open
  std::vector<std::string> gone;     // items an input before made go
};

ui::Event secondary(ui::Vec2 at, bool down) { return testing::secondary(at, down); }

// The scene of the model tests with its paint layer in a folder, so that a folder row shows in
// the timeline.
core::Document sweep_document() {
  core::Document doc = core::fixture::scene();
  const core::LayerId folder{50};
  for (std::size_t i = 0; i < doc.root.layers.size(); ++i) {
    if (doc.root.layers[i]->kind != core::LayerKind::Raster) continue;
    auto child = std::make_shared<core::Layer>(*doc.root.layers[i]);
    child->parent = folder;
    doc.root.layers[i] = child;
    doc.root.layers.insert(doc.root.layers.begin() + static_cast<std::ptrdiff_t>(i),
                           std::make_shared<core::Layer>(core::Layer::create(
                               folder, "Folder", core::LayerKind::Folder, {1, 2, 3, 255}, 10)));
    break;
  }
  // The picture in a library folder, so that a folder row shows.
  auto picture = std::make_shared<core::Asset>(*doc.assets.at(core::AssetId{40}));
  picture->folder = "Pictures";
  doc.assets[picture->id] = picture;
  return doc;
}

struct ReachSweep : testing::WindowTest {
  testing::TempConfigDir config{"reach_sweep"};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", "1"};
  std::unique_ptr<App> app;
  std::vector<Failure> failures;
  Tally tally;
  std::deque<Task> tasks;
  std::set<ui::Id> workspace_layers;  // of the states that are not on top
  std::set<std::string> tried;
  std::string waiting_for;  // what a step that has not acted yet waits for
  bool swept_whole = true;  // the workspace's own states, where the listed faults show
  const char* shots = std::getenv("KINU_SWEEP_SHOTS");

  // Every state in one window of the workspace, one after another.
  void sweep(prefs::WorkspaceKind workspace, std::vector<State> states, int width = 1600,
             int height = 960) {
    app = std::make_unique<App>(testing::studio_prefs(workspace));
    app->rebuild_keymap();
    app->add_document(sweep_document());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
    app->add_document(core::Document::create("Empty", 640, 480, 24, 1));
    app->documents().active = 0;
    for (const State& st : states) enter(st);

    std::map<int, std::vector<ui::Event>> planned;
    std::map<int, double> leaps;
    double now = 0;
    int ready_at = 10;  // the layout settles in its first frames
    int waited = 0;
    testing::FrameScript script;
    script.width = width;
    script.height = height;
    script.max_frames = 100000;
    script.clock = [&](int frame) {
      now += 1.0 / 60.0;
      if (const auto it = leaps.find(frame); it != leaps.end()) now += it->second;
      return now;
    };
    script.input = [&](int frame, ui::RawInput& in) {
      if (const auto it = planned.find(frame); it != planned.end())
        in.events.insert(in.events.end(), it->second.begin(), it->second.end());
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      if (frame < ready_at) return true;
      if (tasks.empty()) return false;
      Task task = std::move(tasks.front());
      tasks.pop_front();
      std::optional<Plan> plan = task(ctx);
      if (!plan) {
        tasks.push_front(std::move(task));
        if (++waited > 200) {
          ADD_FAILURE() << "the sweep waited 200 frames for " << waiting_for;
          return false;
        }
        return true;
      }
      waited = 0;
      for (std::size_t i = 0; i < plan->frames.size(); ++i)
        planned[frame + 1 + static_cast<int>(i)] = plan->frames[i];
      if (plan->leap_secs > 0) leaps[frame + 1 + static_cast<int>(plan->leap_at)] = plan->leap_secs;
      ready_at = frame + static_cast<int>(plan->frames.size()) + plan->wait;
      if (plan->then) tasks.push_front(std::move(plan->then));
      return true;
    };
    run("reach sweep", script);
    EXPECT_TRUE(tasks.empty()) << "the sweep ended early";
    tasks.clear();
  }

  // The tasks that bring the studio into the state and then sweep it.
  void enter(const State& st) {
    tasks.push_back([](ui::Context&) -> std::optional<Plan> {
      return Plan{{{testing::key(ui::Key::Escape, true)}, {testing::key(ui::Key::Escape, false)}},
                  2};
    });
    tasks.push_back([this, st](ui::Context&) -> std::optional<Plan> {
      if (st.set) st.set(*app);
      return Plan{{{}, {}}, 2};
    });
    for (const std::string& name : st.clicks) {
      tasks.push_back([this, name, state = st.name](ui::Context& ctx) -> std::optional<Plan> {
        waiting_for = "'" + name + "' to click on, for the state " + state;
        // A menu bar's titles take clicks without saying so.
        const ui::AccessNode* n =
            testing::last_named(ctx, name, [](const ui::AccessNode& m) { return !m.disabled; });
        if (n == nullptr) return std::nullopt;
        const ui::Vec2 p = testing::centre_of(*n);
        return Plan{
            {{testing::move_to(p), testing::primary(p, true)}, {testing::primary(p, false)}}, 3};
      });
    }
    for (const std::string& name : st.rest_on) {
      tasks.push_back([this, name, state = st.name](ui::Context& ctx) -> std::optional<Plan> {
        waiting_for = "'" + name + "' to rest on, for the state " + state;
        const ui::AccessNode* n =
            testing::last_named(ctx, name, [](const ui::AccessNode&) { return true; });
        if (n == nullptr) return std::nullopt;
        return Plan{{{testing::move_to(testing::centre_of(*n))}, {}, {}}, 3, {}, 1, 0.6};
      });
    }
    tasks.push_back([this, st](ui::Context& ctx) -> std::optional<Plan> {
      ++tally.states;
      if (shots) write_state(ctx, st.name);
      plan_items(ctx, st);
      return Plan{};
    });
  }

  void write_state(ui::Context& ctx, const std::string& name) {
    std::string file = name;
    for (char& c : file) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    std::filesystem::create_directories(shots);
    std::ofstream(std::filesystem::path(shots) / (file + ".json")) << ctx.access().to_json();
    ctx.frame().request_screenshot(
        [path = std::filesystem::path(shots) / (file + ".png")](ui::WindowImage image) {
          EXPECT_TRUE(testing::write_png_file(path, image)) << path;
        });
  }

  void fail(const std::string& state, const std::string& item, Kind kind, std::string what) {
    failures.push_back({state, item, kind, std::move(what)});
  }

  std::string who(ui::Context& ctx, const std::optional<ui::Id>& id) {
    if (!id) return "nothing";
    const ui::AccessNode* n = ctx.access().node(*id);
    return n ? "'" + name_of(*n) + "'" : "a widget the tree does not list";
  }

  // The tasks that try every item of the state as the tree lists it now, before whatever follows:
  // the rests first, then the context menus, then the presses and drags, which may change what
  // is shown.
  // `shown`: nodes an earlier look at the state (a menu's, before its submenu) has taken.
  void plan_items(ui::Context& ctx, const State& st, const std::set<ui::Id>& shown = {}) {
    std::vector<Item> items;
    std::set<ui::Id> layers;
    for (const ui::AccessNode* n : nodes_of(ctx)) {
      const ui::Id layer = layer_of(ctx, *n);
      layers.insert(layer);
      if ((st.on_top && (workspace_layers.count(layer) || shown.count(n->id))) || !st.try_items)
        continue;
      ++tally.items;
      // An item shown the same in an earlier state has been tried there.
      std::ostringstream key;
      key << n->id.value << ' ' << name_of(*n) << ' ' << n->bounds.left << ' ' << n->bounds.top
          << ' ' << n->bounds.right << ' ' << n->bounds.bottom << ' ' << n->disabled << ' '
          << n->description.value_or("") << ' ' << n->disabled_hover_text.value_or("");
      if (!tried.insert(key.str()).second) continue;
      // A disabled item shows the hover text given for it while disabled, if any.
      const std::optional<std::string>& hover =
          n->disabled && n->disabled_hover_text ? n->disabled_hover_text : n->description;
      items.push_back(
          {n->id, name_of(*n), n->role, hover, n->disabled, n->clickable, n->draggable});
    }
    if (!st.on_top) workspace_layers.insert(layers.begin(), layers.end());
    if (!st.try_items) return;
    tally.fresh += items.size();
    std::vector<Task> mine;
    const std::string state = st.name;
    for (const Item& item : items) {
      if (!item.hover_text) continue;
      mine.push_back([this, state, item](ui::Context& c) { return rest_on(c, state, item); });
    }
    for (const ContextPlace& place : st.context_menus) {
      mine.push_back(
          [this, state, place](ui::Context& c) { return context_click(c, state, place); });
    }
    // A menu's rows are pressed whether or not they say they take clicks.
    const auto row = [&](const Item& item) {
      return st.probe_rows &&
             (item.role == ui::Role::Button || item.role == ui::Role::MenuItemCheckBox ||
              item.role == ui::Role::CheckBox || item.role == ui::Role::RadioButton);
    };
    for (const Item& item : items) {
      if (item.disabled || !(item.clickable || item.draggable || row(item))) continue;
      mine.push_back([this, state, item](ui::Context& c) { return press_on(c, state, item); });
    }
    for (const Item& item : items) {
      if (!st.click_choices || item.disabled || !item.clickable ||
          (item.role != ui::Role::CheckBox && item.role != ui::Role::RadioButton))
        continue;
      mine.push_back([this, state, item](ui::Context& c) { return click_on(c, state, item); });
    }
    if (st.probe_rows) {
      std::set<ui::Id> now = shown;
      for (const ui::AccessNode* n : nodes_of(ctx)) now.insert(n->id);
      for (const Item& item : items) {
        if (item.disabled) continue;
        mine.push_back(
            [this, st, item, now](ui::Context& c) { return probe_submenu(c, st, item, now); });
      }
    }
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) tasks.push_front(std::move(*it));
  }

  // The item's node now, with its open point; none (counted) when it is gone or covered.
  std::optional<ui::Vec2> point_of(ui::Context& ctx, const std::string& state, const Item& item) {
    const ui::AccessNode* n = ctx.access().node(item.id);
    if (n == nullptr || name_of(*n) != item.name) {
      tally.gone.push_back(state + ": " + item.name);
      return std::nullopt;
    }
    const std::optional<ui::Vec2> p =
        open_point(ctx, nodes_of(ctx), *n, !workspace_layers.count(layer_of(ctx, *n)));
    if (!p) {
      tally.covered.push_back(state + ": " + item.name);
    }
    return p;
  }

  std::optional<Plan> rest_on(ui::Context& ctx, const std::string& state, const Item& item) {
    const std::optional<ui::Vec2> p = point_of(ctx, state, item);
    if (!p) return Plan{};
    ++tally.rests;
    if (item.disabled) ++tally.disabled_rests;
    auto tries = std::make_shared<int>(0);
    Task check = [this, state, item, tries, at = *p](ui::Context& c) -> std::optional<Plan> {
      const ui::PointerReach& reach = c.access().reach();
      if (reach.hover_text == item.id) return Plan{};
      // Some hover texts come a frame or two after the delay.
      if (++*tries < 3) return std::nullopt;
      std::ostringstream what;
      what << "resting at (" << at.x << ", " << at.y << ") shows "
           << (reach.hover_text ? "the hover text of " + who(c, reach.hover_text)
                                : std::string("no hover text"))
           << (item.disabled ? " (the item is disabled)" : "") << "; the pointer is over "
           << who(c, reach.hovered);
      fail(state, item.name, Kind::Hover, what.str());
      return Plan{};
    };
    // The pointer comes to rest in the first frame; the clock passes the delay in the second.
    return Plan{{{testing::move_to(*p)}, {}},
                0,
                std::move(check),
                1,
                ctx.theme_style().tooltip_delay_secs + 0.05};
  }

  std::optional<Plan> press_on(ui::Context& ctx, const std::string& state, const Item& item) {
    const std::optional<ui::Vec2> p = point_of(ctx, state, item);
    if (!p) return Plan{};
    const Kind kind = item.draggable ? Kind::Drag : Kind::Press;
    ++(item.draggable ? tally.drags : tally.presses);
    // Past the distance a click may move and just past the item's edge: a release there clicks
    // nothing, not even a library widget that reports a drag it does not act on.
    const float reach_by = ctx.click_distance() + 4;
    const ui::AccessNode* n = ctx.access().node(item.id);
    const float right = std::max(static_cast<float>(n->bounds.right) + 3, p->x + reach_by);
    const float left = std::min(static_cast<float>(n->bounds.left) - 3, p->x - reach_by);
    const ui::Vec2 to{right < ctx.screen_rect().max.x - 1 ? right : left, p->y};
    // Released away from the window: a press that is not a drag then clicks nothing.
    const ui::Vec2 away{-40, -40};
    Task pressed = [this, state, item, kind, at = *p, to,
                    away](ui::Context& c) -> std::optional<Plan> {
      const ui::PointerReach& reach = c.access().reach();
      // A menu row of the library holds no press: the row under the pointer takes the release.
      const bool release_row = !reach.held && reach.hovered == item.id && kind == Kind::Press;
      if (reach.held != item.id && !release_row) {
        std::ostringstream what;
        what << "a press at (" << at.x << ", " << at.y << ") goes to " << who(c, reach.held)
             << "; the pointer is over " << who(c, reach.hovered);
        fail(state, item.name, kind, what.str());
      }
      if (kind == Kind::Press || reach.held != item.id)
        return Plan{{{testing::move_to(away), testing::primary(away, false)}, {}}, 1};
      Task moved = [this, state, item, kind, at, to](ui::Context& c2) -> std::optional<Plan> {
        const ui::PointerReach& r2 = c2.access().reach();
        if (r2.held != item.id || !r2.dragged) {
          std::ostringstream what;
          what << "a drag from (" << at.x << ", " << at.y << ") to (" << to.x << ", " << to.y
               << ") goes to " << who(c2, r2.held) << (r2.dragged ? "" : ", which does not drag");
          fail(state, item.name, kind, what.str());
        }
        return Plan{{{testing::primary(to, false)}, {}}, 1};
      };
      return Plan{{{testing::move_to(to)}}, 0, std::move(moved)};
    };
    return Plan{{{testing::move_to(*p), testing::primary(*p, true)}}, 0, std::move(pressed)};
  }

  // A press and a release on the item: the release's frame reports its click.
  std::optional<Plan> click_on(ui::Context& ctx, const std::string& state, const Item& item) {
    const std::optional<ui::Vec2> p = point_of(ctx, state, item);
    if (!p) return Plan{};
    ++tally.clicks;
    Task clicked = [this, state, item, at = *p](ui::Context& c) -> std::optional<Plan> {
      const auto& events = c.access().events();
      const bool got = std::any_of(events.begin(), events.end(), [&](const ui::WidgetEvent& e) {
        return e.kind == ui::WidgetEventKind::Clicked && e.id == item.id;
      });
      if (!got) {
        std::ostringstream what;
        what << "a click at (" << at.x << ", " << at.y
             << ") is not the item's; the pointer is over " << who(c, c.access().reach().hovered);
        fail(state, item.name, Kind::Click, what.str());
      }
      return Plan{};
    };
    return Plan{{{testing::move_to(*p), testing::primary(*p, true)}, {testing::primary(*p, false)}},
                0,
                std::move(clicked)};
  }

  // Rests on a menu's row; the rows of a submenu it opens then are swept as a state of their own.
  std::optional<Plan> probe_submenu(ui::Context& ctx, const State& menu, const Item& row,
                                    const std::set<ui::Id>& shown) {
    const ui::AccessNode* n = ctx.access().node(row.id);
    if (n == nullptr) return Plan{};
    Task opened = [this, menu, row, shown](ui::Context& c) -> std::optional<Plan> {
      bool more = false;
      for (const ui::AccessNode* m : nodes_of(c)) {
        if (!shown.count(m->id) && !workspace_layers.count(layer_of(c, *m))) more = true;
      }
      if (!more) return Plan{};
      // Its own rows are not probed again: a submenu of a submenu would open from a row of the
      // submenu, which the next probes of the menu close.
      State sub{menu.name + " \u203a " + row.name, nullptr, {}, {}, {}, true};
      ++tally.states;
      if (shots) write_state(c, sub.name);
      plan_items(c, sub, shown);
      return Plan{};
    };
    return Plan{{{testing::move_to(testing::centre_of(*n))}, {}, {}}, 1, std::move(opened), 1, 0.6};
  }

  std::optional<Plan> context_click(ui::Context& ctx, const std::string& state,
                                    const ContextPlace& place) {
    const std::optional<ui::Vec2> p = place.at(*app, ctx);
    if (!p) {
      fail(state, place.name, Kind::ContextMenu, "the place is not shown");
      return Plan{};
    }
    ++tally.menus;
    std::set<ui::Id> layers(ctx.access().root().children.begin(),
                            ctx.access().root().children.end());
    Task opened = [this, state, place, layers, at = *p](ui::Context& c) -> std::optional<Plan> {
      bool menu = false;
      for (const ui::Id layer : c.access().root().children) {
        if (layers.count(layer)) continue;
        const ui::AccessNode* l = c.access().node(layer);
        if (l == nullptr) continue;
        for (const ui::Id child : l->children) {
          const ui::AccessNode* m = c.access().node(child);
          if (m && m->clickable) menu = true;
        }
      }
      if (!menu) {
        std::ostringstream what;
        what << "a secondary click at (" << at.x << ", " << at.y << ") opens no menu";
        fail(state, place.name, Kind::ContextMenu, what.str());
      }
      return Plan{{{testing::key(ui::Key::Escape, true)}, {testing::key(ui::Key::Escape, false)}},
                  2};
    };
    return Plan{{{testing::move_to(*p), secondary(*p, true)}, {secondary(*p, false)}, {}, {}},
                0,
                std::move(opened)};
  }

  // Fails for every failure on neither list, and for every listed fault of the workspace that
  // did not fail.
  void report(const char* workspace) {
    std::map<const KnownFault*, bool> seen;
    const auto listed = [&](const Failure& f) {
      bool found = false;
      for (const KnownFault& k : unmended_faults) {
        if (f.state.starts_with(k.workspace) && f.state.ends_with(k.state) && f.item == k.item &&
            f.kind == k.kind)
          found = seen[&k] = true;
      }
      return found;
    };
    for (const Failure& f : failures) {
      if (!listed(f)) {
        ADD_FAILURE() << f.state << ": '" << f.item << "': " << kind_name(f.kind) << ": " << f.what;
      }
    }
    for (const KnownFault& k : unmended_faults) {
      // Faults of a dialog or a menu show in the runs of the dialogs and menus.
      const std::string_view where = k.state;
      const bool here = (where.ends_with("dialog") || where.ends_with("menu")) != swept_whole;
      if (seen[&k] || std::string_view(k.workspace) != workspace || !here) continue;
      ADD_FAILURE() << "the listed fault '" << k.item << "' (" << kind_name(k.kind) << ", "
                    << k.workspace << ", " << k.what << ") no longer fails: take it off its list";
    }
    std::cout << "[ sweep    ] " << workspace << ": " << tally.states << " states, " << tally.items
              << " items, " << tally.fresh << " of them not shown the same before; " << tally.rests
              << " rests (" << tally.disabled_rests << " on disabled items), " << tally.presses
              << " presses, " << tally.drags << " drags, " << tally.menus << " context menus, "
              << tally.clicks << " clicks; " << tally.covered.size() << " covered whole, "
              << tally.gone.size() << " gone before their turn\n";
    if (std::getenv("KINU_SWEEP_VERBOSE")) {
      for (const std::string& c : tally.covered) std::cout << "  covered: " << c << "\n";
      for (const std::string& g : tally.gone) std::cout << "  gone: " << g << "\n";
    }
  }
};

std::optional<ui::Vec2> centre_named(ui::Context& ctx, const std::string& name) {
  const ui::AccessNode* n =
      testing::last_named(ctx, name, [](const ui::AccessNode&) { return true; });
  return n ? std::optional(testing::centre_of(*n)) : std::nullopt;
}

std::optional<ui::Vec2> centre_of_role(ui::Context& ctx, ui::Role role, const std::string& name) {
  const ui::AccessNode* n = testing::last_matching(ctx, [&](const ui::AccessNode& m) {
    return m.role == role && (name.empty() || (m.name && *m.name == name));
  });
  return n ? std::optional(testing::centre_of(*n)) : std::nullopt;
}

ContextPlace stage_place() {
  return {"the stage", [](App&, ui::Context& ctx) {
            return centre_of_role(ctx, ui::Role::Canvas, "Stage canvas");
          }};
}
ContextPlace named_place(std::string what, std::string node) {
  return {std::move(what), [node](App&, ui::Context& ctx) { return centre_named(ctx, node); }};
}

// A tool button, by the start of its name (the shown tool's, then its shortcuts).
ContextPlace tool_button_place(std::string what, std::string tool) {
  return {std::move(what), [tool](App&, ui::Context& ctx) -> std::optional<ui::Vec2> {
            const ui::AccessNode* n = testing::last_matching(ctx, [&](const ui::AccessNode& m) {
              return m.role == ui::Role::Button && m.name && m.name->starts_with(tool);
            });
            return n ? std::optional(testing::centre_of(*n)) : std::nullopt;
          }};
}

// The dock area of a panel as the last frame laid it out, in a corner clear of its widgets.
ContextPlace area_place(std::string what, prefs::PanelKind panel) {
  return {std::move(what), [panel](App& a, ui::Context&) -> std::optional<ui::Vec2> {
            const prefs::Layout& layout = a.current_layout();
            const auto& geometry = a.views().workspace_geometry;
            if (!geometry) return std::nullopt;
            for (std::size_t i = 0; i < layout.areas.size() && i < geometry->areas.size(); ++i) {
              const auto& panels = layout.areas[i].panels;
              if (panels.size() == 1 && panels.front() == panel) {
                if (!geometry->areas[i]) return std::nullopt;
                const ui::ScreenRect r = *geometry->areas[i];
                return ui::Vec2{(r.min.x + r.max.x) / 2, r.max.y - 6};
              }
            }
            return std::nullopt;
          }};
}

// A layout set whole, under a generation of its own, so that the areas take its sizes.
void impose(App& a, prefs::Layout l) {
  l.generation = a.current_layout().generation + 1;
  a.current_layout() = std::move(l);
}

void plain(App& a) {
  a.dialogs().home_visible = false;
  a.dialogs().dialog.reset();
  a.documents().active = 0;
  while (a.active_doc().edit_context.symbol) a.leave_symbol();
  a.settings().prefs.onion.enabled = false;
  a.settings().prefs.stage_view = {};
  prefs::Layout standard = prefs::default_layout(a.settings().prefs.workspace);
  standard.generation = a.current_layout().generation;
  if (a.current_layout() != standard) impose(a, std::move(standard));
}
void with_dialog(App& a, dialogs::Dialog d) {
  plain(a);
  a.dialogs().dialog = std::move(d);
}

// Every panel docked in stacks: the Tools alone at the left, the rest in two stacks at the right,
// the timeline at the bottom.
void stacked(App& a) {
  plain(a);
  using prefs::PanelKind;
  prefs::Layout l;
  l.areas = {
      {prefs::DockSide::Left, 60, {PanelKind::Tools}, std::nullopt, prefs::DockStyle::Stack},
      {prefs::DockSide::Right,
       300,
       {PanelKind::Properties, PanelKind::Library},
       std::nullopt,
       prefs::DockStyle::Stack},
      {prefs::DockSide::Right,
       280,
       {PanelKind::Color, PanelKind::Swatches},
       std::nullopt,
       prefs::DockStyle::Stack},
      {prefs::DockSide::Right,
       260,
       {PanelKind::Align, PanelKind::Info, PanelKind::Transform},
       std::nullopt,
       prefs::DockStyle::Stack},
      {prefs::DockSide::Bottom, 220, {PanelKind::Timeline}, std::nullopt, prefs::DockStyle::Stack},
  };
  impose(a, std::move(l));
}

// Every panel but the timeline floating, side by side.
void floating(App& a) {
  plain(a);
  using prefs::PanelKind;
  prefs::Layout l;
  l.areas = {
      {prefs::DockSide::Bottom, 260, {PanelKind::Timeline}, std::nullopt, prefs::DockStyle::Stack},
  };
  const PanelKind panels[] = {PanelKind::Tools, PanelKind::Properties, PanelKind::Library,
                              PanelKind::Color, PanelKind::Swatches,   PanelKind::Align,
                              PanelKind::Info,  PanelKind::Transform};
  // Over the stage, clear of the menu bar and the document tabs.
  float x = 70;
  float y = 70;
  for (const PanelKind p : panels) {
    const float w = p == PanelKind::Tools ? 80 : 300;
    if (x + w > 1590) {
      x = 70;
      y += 290;
    }
    l.floating.push_back({p, {x, y}, {w, 270}});
    x += w + 10;
  }
  impose(a, std::move(l));
}

// The Classic timeline with onion skin on, the current frame in the middle of the onion range.
void onion(App& a) {
  plain(a);
  a.settings().prefs.onion.enabled = true;
  a.active_doc_mut().current_frame = 3;
}

// Rulers on over a stage area too small for them: three wide panel areas take nearly all of the
// width.
void small_stage(App& a) {
  plain(a);
  a.settings().prefs.stage_view = {{true}, {true}};
  using prefs::PanelKind;
  prefs::Layout l;
  l.areas = {
      {prefs::DockSide::Left, 60, {PanelKind::Tools}, std::nullopt, prefs::DockStyle::Stack},
      {prefs::DockSide::Right,
       500,
       {PanelKind::Properties, PanelKind::Library},
       PanelKind::Properties,
       prefs::DockStyle::Tabs},
      {prefs::DockSide::Right,
       500,
       {PanelKind::Color, PanelKind::Swatches},
       PanelKind::Color,
       prefs::DockStyle::Tabs},
      {prefs::DockSide::Right,
       480,
       {PanelKind::Align, PanelKind::Info, PanelKind::Transform},
       PanelKind::Align,
       prefs::DockStyle::Tabs},
      {prefs::DockSide::Bottom, 260, {PanelKind::Timeline}, std::nullopt, prefs::DockStyle::Stack},
  };
  impose(a, std::move(l));
}

void empty_document(App& a) {
  plain(a);
  a.documents().active = 1;
}

void in_symbol(App& a) {
  plain(a);
  a.enter_symbol(core::SymbolId{30});
}

std::vector<State> workspace_states(prefs::WorkspaceKind w) {
  const bool classic = w == prefs::WorkspaceKind::Classic;
  const std::string ws = classic ? "classic " : "modern ";
  std::vector<State> out;
  const auto add = [&](std::string name, std::function<void(App&)> set,
                       std::vector<std::string> clicks = {}, std::vector<ContextPlace> places = {},
                       std::vector<std::string> rests = {}) {
    out.push_back(
        {ws + name, std::move(set), std::move(clicks), std::move(rests), std::move(places)});
  };
  add("start screen", [](App& a) {
    plain(a);
    a.dialogs().home_visible = true;
  });
  add("empty document", empty_document, {}, {stage_place()});
  // The frame grid right of a layer's row, at the layer's fourth frame or so.
  const ContextPlace grid{"the frame grid", [](App&, ui::Context& ctx) -> std::optional<ui::Vec2> {
                            const ui::AccessNode* row = testing::last_named(
                                ctx, "Ink", [](const ui::AccessNode&) { return true; });
                            if (row == nullptr) return std::nullopt;
                            return ui::Vec2{static_cast<float>(row->bounds.right) + 150,
                                            static_cast<float>(row->bounds.top) + 10};
                          }};
  const ContextPlace tools_area =
      area_place("the area of the Tools panel docked alone", prefs::PanelKind::Tools);
  if (classic) {
    add("full document", plain, {},
        {stage_place(), named_place("a layer's name", "Ink"), grid,
         named_place("a docked panel's tab", "Properties"), tools_area,
         tool_button_place("the button of the Selection tools", "Selection Tool"),
         tool_button_place("the button of the shape tools", "Rectangle Tool")});
    add("full document, library shown", plain, {"Library"},
        {named_place("a library item row", "Ball"),
         named_place("an open library folder's row", "Pictures (folder)")});
    // A click on the folder's row closes it.
    add("full document, library shown, a folder closed", plain, {"Library", "Pictures (folder)"},
        {named_place("a closed library folder's row", "Pictures (folder)")});
  } else {
    add("full document", plain, {},
        {stage_place(),
         named_place("a layer row", "Ink"),
         grid,
         named_place("a stack section header", "Properties"),
         {"a library item row",
          [](App&, ui::Context& ctx) -> std::optional<ui::Vec2> {
            const ui::AccessNode* n = testing::last_matching(
                ctx, [](const ui::AccessNode& m) { return m.name && m.name->starts_with("Ball"); });
            return n ? std::optional(testing::centre_of(*n)) : std::nullopt;
          }},
         tools_area});
  }
  add("full document, onion skin on", onion);
  add("rulers on over a small stage", small_stage);
  add("every panel in a stack", stacked, {}, {named_place("a stack section header", "Library")});
  add("every panel floating", floating);
  add("symbol entered", in_symbol, {}, {stage_place()});
  return out;
}

// Each dialog and each menu of the menu bar open over the full document, which is looked at first
// for the layers of the workspace behind them.
std::vector<State> dialog_states(prefs::WorkspaceKind w) {
  const bool classic = w == prefs::WorkspaceKind::Classic;
  const std::string ws = classic ? "classic " : "modern ";
  std::vector<State> out;
  out.push_back({ws + "full document", plain, {}, {}, {}, false, false});
  const std::vector<std::string> menus =
      classic ? std::vector<std::string>{"File",     "Edit",    "View",   "Insert", "Modify",
                                         "Commands", "Control", "Window", "Help"}
              : std::vector<std::string>{"File",   "Edit",    "View",   "Insert",
                                         "Modify", "Control", "Window", "Help"};
  for (const std::string& menu : menus)
    out.push_back({ws + menu + " menu", plain, {menu}, {}, {}, true, true, true});
  const auto add = [&](std::string name, std::function<void(App&)> set) {
    out.push_back({ws + name, std::move(set), {}, {}, {}, true, true, false, true});
  };
  using namespace dialogs::dialog;
  add("Preferences dialog", [](App& a) { with_dialog(a, Preferences{}); });
  add("About dialog", [](App& a) { with_dialog(a, About{}); });
  add("Keyboard Shortcuts dialog", [](App& a) { with_dialog(a, KeyboardShortcuts{}); });
  add("Messages dialog", [](App& a) { with_dialog(a, Messages{}); });
  add("Document Settings dialog", [](App& a) {
    with_dialog(a, dialogs::current_document_settings(a.active_doc().history.document()));
  });
  add("New Document dialog",
      [](App& a) { with_dialog(a, dialogs::default_new_document_settings("Untitled-2")); });
  add("Convert to Symbol dialog", [](App& a) { with_dialog(a, ConvertToSymbol{"Symbol 1"}); });
  add("New Symbol dialog", [](App& a) { with_dialog(a, NewSymbol{"Symbol 1"}); });
  add("Rename dialog", [](App& a) { with_dialog(a, RenameOrMove{true, 30, "Ball", false}); });
  add("Move to Folder dialog", [](App& a) { with_dialog(a, RenameOrMove{true, 30, "", true}); });
  add("Unsaved Changes dialog", [](App& a) {
    with_dialog(a, UnsavedChanges{0, a.active_doc().session_id});
  });
  add("Unsaved on Exit dialog", [](App& a) { with_dialog(a, UnsavedOnExit{}); });
  add("Pen Diagnostics dialog", [](App& a) { with_dialog(a, PenDiagnostics{}); });
  add("Export Bug Report dialog", [](App& a) { with_dialog(a, ExportBugReport{}); });
  add("Delete Recordings dialog", [](App& a) { with_dialog(a, DeleteRecordings{}); });
  add("Repair Camera dialog", [](App& a) { with_dialog(a, RepairCamera{}); });
  for (const actions::ActionId export_action :
       {actions::ActionId::ExportImage, actions::ActionId::ExportPngSequence,
        actions::ActionId::ExportGif, actions::ActionId::ExportSpriteSheet,
        actions::ActionId::ExportAudio, actions::ActionId::ExportVideo,
        actions::ActionId::ExportSvg}) {
    add("Export dialog of " + std::string(actions::action_name(export_action)), [export_action](
                                                                                    App& a) {
      with_dialog(
          a, Export{dialogs::fresh_export_state(export_action, a.active_doc().history.document())});
    });
  }
  return out;
}

TEST_F(ReachSweep, EveryItemOfTheModernWorkspaceTakesThePointer) {
  sweep(prefs::WorkspaceKind::Modern, workspace_states(prefs::WorkspaceKind::Modern));
  report("modern");
}

TEST_F(ReachSweep, EveryItemOfTheClassicWorkspaceTakesThePointer) {
  sweep(prefs::WorkspaceKind::Classic, workspace_states(prefs::WorkspaceKind::Classic));
  report("classic");
}

TEST_F(ReachSweep, EveryItemOfTheModernDialogsTakesThePointer) {
  swept_whole = false;
  sweep(prefs::WorkspaceKind::Modern, dialog_states(prefs::WorkspaceKind::Modern));
  report("modern");
}

TEST_F(ReachSweep, EveryItemOfTheClassicDialogsTakesThePointer) {
  swept_whole = false;
  sweep(prefs::WorkspaceKind::Classic, dialog_states(prefs::WorkspaceKind::Classic));
  report("classic");
}

}  // namespace
}  // namespace kinu::app::reach_sweep
