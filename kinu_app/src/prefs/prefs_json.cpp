// The preferences object and the records stored in it, described once field by field for both
// readers and the indented writer.
//
// Sections: value codecs · setting records · layout records · the preferences record ·
// reading the preferences object · single-precision numbers that are not finite · entry points.
#include "prefs/prefs_json.hpp"

#include <cmath>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::app::prefs {

namespace {

namespace j = core::json;
namespace f = core::fields;

// Value codecs

// The value at a slot as a tree, consumed: what the lenient lists and the kept unknown members
// convert on their own.
std::expected<j::Value, j::Error> take_value(j::TreeSlot& slot) { return slot.value(); }
std::expected<j::Value, j::Error> take_value(j::StreamSlot& slot) {
  slot.mark_consumed();
  return slot.reader().read_value(j::KeyOrder::sorted_last_wins);
}

template <class Slot>
std::expected<j::Kind, j::Error> refuse_unless(Slot& slot, j::Kind wanted,
                                               std::string_view expecting) {
  auto kind = slot.kind();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == wanted) return *kind;
  auto v = slot.scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  const j::Value& found = *v;
  return std::unexpected(slot.fail(j::invalid_type(j::describe(found), expecting)));
}

// An array whose elements are each converted on their own by `inner`, from the parsed value:
// those that convert are kept in order, the others are dropped without a word. Only a value
// that is not an array is refused.
template <class C, class Slot>
std::expected<std::vector<typename C::type>, j::Error> read_lenient_list(Slot& slot,
                                                                         const C& inner) {
  KINU_JSON_TRY(refuse_unless(slot, j::Kind::array, "a sequence"));
  std::vector<typename C::type> list;
  auto count = slot.elements([&](auto& element) -> std::expected<bool, j::Error> {
    auto v = take_value(element);
    if (!v) return std::unexpected(std::move(v.error()));
    j::TreeSlot tree(*v, j::Dialect::settings);
    if (auto item = inner.read(tree)) list.push_back(std::move(*item));
    return true;
  });
  if (!count) return std::unexpected(std::move(count.error()));
  return list;
}

template <class C>
struct LenientListCodec {
  using type = std::vector<typename C::type>;
  C inner;

  template <class Slot>
  std::expected<type, j::Error> read(Slot& slot) const {
    return read_lenient_list(slot, inner);
  }
  void write(j::Writer& w, const type& list) const {
    w.begin_array();
    for (const auto& item : list) inner.write(w, item);
    w.end_array();
  }
};

template <class C>
LenientListCodec<C> lenient_list_of(C inner) {
  return {std::move(inner)};
}

const auto panel_codec = j::unit_enum<PanelKind>(panel_kind_names);

// The chosen panel of an area: null, or anything that does not read as a panel, is none; only
// a value the JSON reader cannot take fails.
template <class Slot>
std::expected<std::optional<PanelKind>, j::Error> read_lenient_panel(Slot& slot) {
  auto kind = slot.kind();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == j::Kind::null) {
    KINU_JSON_TRY(slot.scalar());
    return std::optional<PanelKind>{};
  }
  auto v = take_value(slot);
  if (!v) return std::unexpected(std::move(v.error()));
  j::TreeSlot tree(*v, j::Dialect::settings);
  auto panel = panel_codec.read(tree);
  return panel ? std::optional<PanelKind>(*panel) : std::nullopt;
}

struct LenientPanelCodec {
  using type = std::optional<PanelKind>;

  template <class Slot>
  std::expected<type, j::Error> read(Slot& slot) const {
    return read_lenient_panel(slot);
  }
  void write(j::Writer& w, const type& panel) const {
    if (panel) {
      panel_codec.write(w, *panel);
    } else {
      w.null();
    }
  }
};

// [x, y] of 32-bit floats.
struct VecCodec {
  using type = LayoutVec;
  template <class Slot>
  std::expected<LayoutVec, j::Error> read(Slot& slot) const {
    return j::read_fixed<Slot, LayoutVec>(
        slot, 2, "a tuple of size 2",
        [](std::size_t i, auto& element, LayoutVec& v) -> std::expected<void, j::Error> {
          auto n = j::f32_codec.read(element);
          if (!n) return std::unexpected(std::move(n.error()));
          (i == 0 ? v.x : v.y) = *n;
          return {};
        });
  }
  void write(j::Writer& w, LayoutVec v) const {
    w.begin_array();
    w.f32(v.x);
    w.f32(v.y);
    w.end_array();
  }
};

const auto shortcut_list = j::list_of(j::text_codec);

// Command id text to a list of shortcut texts; a key given twice keeps its later list.
struct KeymapCodec {
  using type = KeymapOverrides;
  template <class Slot>
  std::expected<type, j::Error> read(Slot& slot) const {
    KINU_JSON_TRY(refuse_unless(slot, j::Kind::object, "a map"));
    type map;
    auto ok = slot.members([&](std::string_view key, auto& value) -> std::expected<void, j::Error> {
      std::string id(key);  // the reader's view of the key ends with the next read
      auto list = shortcut_list.read(value);
      if (!list) return std::unexpected(std::move(list.error()));
      map.insert_or_assign(std::move(id), std::move(*list));
      return {};
    });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return map;
  }
  void write(j::Writer& w, const type& map) const {
    w.begin_object();
    for (const auto& [id, shortcuts] : map) {
      w.key(id);
      w.begin_array();
      for (const std::string& s : shortcuts) w.string(s);
      w.end_array();
    }
    w.end_object();
  }
};

// The same record with every key written, whatever its value.
template <class R, class... F>
j::Record<R, F...> every_key_written(j::Record<R, F...> rec) {
  std::apply([](auto&... field) { ((field.written = nullptr), ...); }, rec.fields);
  return rec;
}

// Setting records

// The brushes as command payloads read them; the preferences file writes all their keys.
const auto& brush_record() {
  static const auto r = every_key_written(f::brush_settings_record());
  return r;
}

const auto& stage_view_record() {
  static const StageView d;
  static const auto r = j::record<StageView>(
      "struct StageView",  //
      j::default_field("rulers", &StageView::rulers, j::bool_codec, d.rulers),
      j::default_field("show_guides", &StageView::show_guides, j::bool_codec, d.show_guides),
      j::default_field("lock_guides", &StageView::lock_guides, j::bool_codec, d.lock_guides),
      j::default_field("snap_to_guides", &StageView::snap_to_guides, j::bool_codec,
                       d.snap_to_guides),
      j::default_field("clip_to_stage", &StageView::clip_to_stage, j::bool_codec, d.clip_to_stage));
  return r;
}

const auto& stage_views_record() {
  static const auto r = j::record<StageViews>(
      "struct StageViews",  //
      j::default_field("modern", &StageViews::modern, j::nested(stage_view_record()), StageView{}),
      j::default_field("classic", &StageViews::classic, j::nested(stage_view_record()),
                       StageView{}));
  return r;
}

const auto& onion_settings_record() {
  static const OnionSettings d;
  static const auto r = j::record<OnionSettings>(
      "struct OnionSettings",  //
      j::default_field("enabled", &OnionSettings::enabled, j::bool_codec, d.enabled),
      j::default_field("before", &OnionSettings::before, j::u32_codec, d.before),
      j::default_field("after", &OnionSettings::after, j::u32_codec, d.after),
      j::default_field("before_color", &OnionSettings::before_color, f::color_codec,
                       d.before_color),
      j::default_field("after_color", &OnionSettings::after_color, f::color_codec, d.after_color),
      j::default_field("opacity", &OnionSettings::opacity, j::f32_codec, d.opacity),
      j::default_field("outline", &OnionSettings::outline, j::bool_codec, d.outline));
  return r;
}

const auto& onion_colours_record() {
  static const OnionColours d;
  static const auto r = j::record<OnionColours>(
      "struct OnionColours",  //
      j::default_field("before_color", &OnionColours::before_color, f::color_codec, d.before_color),
      j::default_field("after_color", &OnionColours::after_color, f::color_codec, d.after_color),
      j::default_field("opacity", &OnionColours::opacity, j::f32_codec, d.opacity));
  return r;
}

// Layout records

// A number that is not finite would be written as null, which no layout reader takes back:
// such a size or position is written as the value the repair gives it on loading.
bool finite(LayoutVec v) { return std::isfinite(v.x) && std::isfinite(v.y); }

const auto& floating_record() {
  static const auto r =
      j::record<FloatingPanel>("struct FloatingPanel",  //
                               j::required_field("panel", &FloatingPanel::panel, panel_codec),
                               j::required_field("pos", &FloatingPanel::pos, VecCodec{}),
                               j::required_field("size", &FloatingPanel::size, VecCodec{}));
  return r;
}

struct FloatingCodec {
  using type = FloatingPanel;
  template <class Slot>
  std::expected<FloatingPanel, j::Error> read(Slot& slot) const {
    return j::read_record(slot, floating_record());
  }
  void write(j::Writer& w, FloatingPanel f) const {
    if (!finite(f.pos)) f.pos = floating_repair_pos;
    if (!finite(f.size)) f.size = floating_default_size;
    j::write_record(w, floating_record(), f);
  }
};

const auto& dock_area_record() {
  static const auto r = j::record<DockArea>(
      "struct DockArea",  //
      j::required_field("side", &DockArea::side, j::unit_enum<DockSide>(dock_side_names)),
      j::required_field("size", &DockArea::size, j::f32_codec),
      j::required_field("panels", &DockArea::panels, lenient_list_of(panel_codec)),
      j::optional_field("active", &DockArea::active, LenientPanelCodec{}).always_written(),
      j::default_field("style", &DockArea::style, j::unit_enum<DockStyle>(dock_style_names),
                       DockStyle::Stack),
      j::default_field("icons_only", &DockArea::icons_only, j::bool_codec, false)
          .written_if(f::is_true));
  return r;
}

struct DockAreaCodec {
  using type = DockArea;
  template <class Slot>
  std::expected<DockArea, j::Error> read(Slot& slot) const {
    return j::read_record(slot, dock_area_record());
  }
  void write(j::Writer& w, DockArea area) const {
    if (!std::isfinite(area.size)) area.size = new_area_size(area.side);
    j::write_record(w, dock_area_record(), area);
  }
};

// Absent keys, in either form, take the default Modern layout's values, whichever workspace the
// layout belongs to.
const auto& layout_record() {
  static const Layout d = default_layout(WorkspaceKind::Modern);
  static const auto r = j::record<Layout>(
      "struct Layout",  //
      j::default_field("areas", &Layout::areas, j::list_of(DockAreaCodec{}), d.areas),
      j::default_field("floating", &Layout::floating, lenient_list_of(FloatingCodec{}), d.floating),
      j::default_field("hidden", &Layout::hidden, lenient_list_of(panel_codec), d.hidden),
      j::default_field("status_bar", &Layout::status_bar, j::bool_codec, d.status_bar),
      j::default_field("generation", &Layout::generation, j::u32_codec, d.generation));
  return r;
}

// The preferences record

// A stored key: read when present; an absent one keeps the default record's value (or the fixed
// value of `settle_absent`).
template <class T, class C>
j::Field<Prefs, T, C> stored(std::string_view key, T Prefs::*member, C codec) {
  return {key, member, std::move(codec), j::Absent::defaulted};
}

const auto& prefs_record() {
  static const auto layout = j::nested(layout_record());
  static const auto r = j::record<Prefs>(
      "struct Prefs",  //
      stored("dark_theme", &Prefs::dark_theme, j::bool_codec),
      stored("ui_zoom", &Prefs::ui_zoom, j::f32_codec),
      stored("keymap_overrides", &Prefs::keymap_overrides, KeymapCodec{}),
      stored("brush", &Prefs::brush, j::nested(brush_record())),
      stored("pencil", &Prefs::pencil, j::nested(brush_record())),
      stored("raster_brush", &Prefs::raster_brush, j::nested(f::raster_brush_record())),
      stored("eraser_size", &Prefs::eraser_size, j::f64_codec),
      stored("eraser_mode", &Prefs::eraser_mode, j::unit_enum<EraserMode>(eraser_mode_names)),
      stored("stroke_color", &Prefs::stroke_color, f::color_codec),
      stored("fill_color", &Prefs::fill_color, f::color_codec),
      stored("bucket_gap", &Prefs::bucket_gap, j::f64_codec),
      stored("bucket_sample", &Prefs::bucket_sample,
             j::unit_enum<core::SampleScope>(core::sample_scope_names)),
      stored("bucket_tolerance", &Prefs::bucket_tolerance, j::u8_codec),
      stored("shape_stroke_width", &Prefs::shape_stroke_width, j::f64_codec),
      stored("shape_use_stroke", &Prefs::shape_use_stroke, j::bool_codec),
      stored("shape_use_fill", &Prefs::shape_use_fill, j::bool_codec),
      stored("object_drawing", &Prefs::object_drawing, j::bool_codec),
      stored("brush_as_fill", &Prefs::brush_as_fill, j::bool_codec),
      stored("auto_keyframe", &Prefs::auto_keyframe, j::bool_codec),
      stored("paste_holds", &Prefs::paste_holds, j::bool_codec),
      stored("show_home", &Prefs::show_home, j::bool_codec),
      stored("colour_outside_picks", &Prefs::colour_outside_picks, j::bool_codec),
      stored("rotate_snap", &Prefs::rotate_snap, j::bool_codec),
      stored("rotate_snap_step", &Prefs::rotate_snap_step, j::f64_codec),
      stored("rotate_snap_reach", &Prefs::rotate_snap_reach, j::f64_codec),
      stored("diagnostics_recording", &Prefs::diagnostics_recording, j::bool_codec),
      stored("toast_routine", &Prefs::toast_routine, j::bool_codec),
      stored("polygon_sides", &Prefs::polygon_sides, j::u32_codec),
      stored("polygon_star", &Prefs::polygon_star, j::bool_codec),
      stored("star_ratio", &Prefs::star_ratio, j::f64_codec),
      stored("onion", &Prefs::onion, j::nested(onion_settings_record())),
      stored("autosave_secs", &Prefs::autosave_secs, j::u64_codec),
      stored("recent_files", &Prefs::recent_files, j::list_of(j::text_codec)),
      stored("loop_playback", &Prefs::loop_playback, j::bool_codec),
      stored("loop_chosen", &Prefs::loop_chosen, j::bool_codec),
      stored("last_tool", &Prefs::last_tool,
             j::optional_of(j::unit_enum<tools::ToolKind>(tools::tool_kind_names))),
      stored("use_wm_pointer", &Prefs::use_wm_pointer, j::bool_codec),
      stored("timeline_frame_width", &Prefs::timeline_frame_width, j::f32_codec),
      stored("classic_frame_width", &Prefs::classic_frame_width, j::optional_of(j::f32_codec)),
      stored("classic_layer_height", &Prefs::classic_layer_height,
             j::unit_enum<LayerHeight>(layer_height_names)),
      stored("classic_onion", &Prefs::classic_onion,
             j::optional_of(j::nested(onion_colours_record()))),
      stored("workspace", &Prefs::workspace, j::unit_enum<WorkspaceKind>(workspace_kind_names)),
      stored("workspace_settled", &Prefs::workspace_settled, j::bool_codec),
      stored("classic_layout_rev", &Prefs::classic_layout_rev, j::u32_codec),
      stored("modern_layout", &Prefs::modern_layout, layout),
      stored("classic_layout", &Prefs::classic_layout, layout),
      stored("classic_layout_all", &Prefs::classic_layout_all, j::optional_of(layout))
          .written_if(&j::is_present<std::optional<Layout>>),
      stored("own_swatches", &Prefs::own_swatches, j::list_of(f::color_codec)),
      stored("align_to_stage", &Prefs::align_to_stage, j::bool_codec),
      stored("classic_keymap_overrides", &Prefs::classic_keymap_overrides, KeymapCodec{}),
      stored("stage_view", &Prefs::stage_view, j::nested(stage_views_record())),
      stored("written_by", &Prefs::written_by, j::optional_of(j::text_codec))
          .written_if(&j::is_present<std::optional<std::string>>));
  return r;
}

using PrefsRecord = std::remove_cvref_t<decltype(prefs_record())>;

// Keys whose absence gives a value other than the default record's: files of versions that did
// not write them are told apart this way by the migrations.
void settle_absent(std::string_view key, Prefs& prefs) {
  if (key == "classic_frame_width") prefs.classic_frame_width.reset();
  if (key == "classic_onion") prefs.classic_onion.reset();
  if (key == "classic_layout_rev") prefs.classic_layout_rev = 0;
  if (key == "align_to_stage") prefs.align_to_stage = false;
  if (key == "classic_layout_all") prefs.classic_layout_all.reset();
  if (key == "written_by") prefs.written_by.reset();
}

// Reading the preferences object

template <class Slot>
std::expected<void, j::Error> read_stored(std::size_t index, Slot& slot, Prefs& prefs) {
  std::expected<void, j::Error> result;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              if (i++ != index) return;
              auto v = field.codec.read(slot);
              if (!v) {
                result = std::unexpected(std::move(v.error()));
                return;
              }
              prefs.*field.member = std::move(*v);
            }(),
            ...);
      },
      prefs_record().fields);
  return result;
}

// Members in the slot's order (key order in a tree, text order in text); the first failure is
// the whole result and nothing of the record survives it.
template <class Slot>
std::expected<Prefs, j::Error> read_prefs(Slot& slot) {
  const PrefsRecord& rec = prefs_record();
  KINU_JSON_TRY(refuse_unless(slot, j::Kind::object, rec.expecting));
  Prefs prefs;
  std::uint64_t seen = 0;
  static_assert(PrefsRecord::field_count <= 64, "the stored keys are tracked in one 64-bit mask");
  std::vector<std::pair<std::string, j::Value>> set_aside;
  auto ok = slot.members([&](std::string_view key, auto& value) -> std::expected<void, j::Error> {
    for (std::size_t i = 0; i < rec.keys.size(); ++i) {
      if (rec.keys[i] != key) continue;
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (seen & bit) return std::unexpected(value.fail(j::duplicate_field(rec.keys[i])));
      seen |= bit;
      return read_stored(i, value, prefs);
    }
    std::string name(key);  // the reader's view of the key ends with the next read
    auto kept = take_value(value);
    if (!kept) return std::unexpected(std::move(kept.error()));
    set_aside.emplace_back(std::move(name), std::move(*kept));
    return {};
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  for (std::size_t i = 0; i < rec.keys.size(); ++i) {
    if (!((seen >> i) & 1)) settle_absent(rec.keys[i], prefs);
  }
  prefs.extra_keys = content_map_to_json(std::move(set_aside));
  return prefs;
}

// Single-precision numbers that are not finite

// The value reader narrows a number such as 1e39 to infinity, which the writer would write as
// null, and null is refused by every single-precision key: the next start would keep the whole
// file aside and restore the defaults. So before it is written, every single-precision field that
// is not finite takes the value the program applies, else the default record's value. The walk
// follows the record descriptions, so a field added to any stored record is covered; the floats
// in the layout lists are written as their repaired values by the layout codecs above.

template <class C>
struct is_record_codec : std::false_type {};
template <class Rec>
struct is_record_codec<j::RecordCodec<Rec>> : std::true_type {};
template <class C>
struct is_optional_record_codec : std::false_type {};
template <class Rec>
struct is_optional_record_codec<j::OptionalCodec<j::RecordCodec<Rec>>> : std::true_type {};

template <class Rec>
void settle_singles(const Rec& rec, typename Rec::type& value, const typename Rec::type& defaults);

template <class R, class T, class C>
void settle_single(const j::Field<R, T, C>& field, R& value, const R& defaults) {
  T& member = value.*field.member;
  const T& fallback = defaults.*field.member;
  if constexpr (std::is_same_v<T, float>) {
    if (!std::isfinite(member)) member = fallback;
  } else if constexpr (std::is_same_v<T, std::optional<float>>) {
    if (member && !std::isfinite(*member)) member = fallback;
  } else if constexpr (is_record_codec<C>::value) {
    settle_singles(*field.codec.rec, member, fallback);
  } else if constexpr (is_optional_record_codec<C>::value) {
    if (member)
      settle_singles(*field.codec.inner.rec, *member, fallback.value_or(typename T::value_type{}));
  }
}

template <class Rec>
void settle_singles(const Rec& rec, typename Rec::type& value, const typename Rec::type& defaults) {
  std::apply([&](const auto&... field) { (settle_single(field, value, defaults), ...); },
             rec.fields);
}

Prefs with_finite_singles(Prefs prefs) {
  // The zoom the application applies; a finite zoom is kept as stored and clamped where applied.
  if (!std::isfinite(prefs.ui_zoom)) prefs.ui_zoom = clamped_ui_zoom(prefs.ui_zoom);
  static const Prefs defaults;
  settle_singles(prefs_record(), prefs, defaults);
  return prefs;
}

}  // namespace

// Entry points

std::expected<Prefs, std::string> prefs_from_value(const core::json::Value& value) {
  j::TreeSlot slot(value, j::Dialect::settings);
  auto prefs = read_prefs(slot);
  if (!prefs) return std::unexpected(prefs.error().text());
  return std::move(*prefs);
}

std::expected<Prefs, std::string> prefs_from_text(std::string_view text) {
  j::Reader reader(text);
  j::StreamSlot slot(reader, j::Dialect::settings);
  auto prefs = read_prefs(slot);
  if (!prefs) return std::unexpected(prefs.error().text());
  auto end = reader.finish();
  if (!end) return std::unexpected(end.error().text());
  return std::move(*prefs);
}

std::map<std::string, core::json::Value> content_map_to_json(
    std::vector<std::pair<std::string, core::json::Value>> members) {
  std::map<std::string, core::json::Value> map;
  for (auto& [key, value] : members) map.insert_or_assign(std::move(key), std::move(value));
  return map;
}

std::string prefs_pretty_text(const Prefs& prefs) {
  std::string out;
  out.reserve(128);
  j::Writer w(out, j::indented);
  w.begin_object();
  j::write_fields(w, prefs_record(), with_finite_singles(prefs));
  for (const auto& [key, value] : prefs.extra_keys) {
    w.key(key);
    w.value(value);
  }
  w.end_object();
  return out;
}

const core::json::Value* classic_layout_lookup(const core::json::Value& object) {
  return object.find("classic_layout");
}

}  // namespace kinu::app::prefs
