// Reading a GUI script's text into its steps with the pull reader, so that every refusal carries
// the line and column at which reading stopped.
#include "gui_script/script.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "text.hpp"

namespace kinu::app::gui_script {
namespace {

namespace json = core::json;
using Conversion = std::expected<void, std::string>;

// A step's entries after its tag: keyed in the object form, by position in the array form.
struct Entries {
  // Tells read_fields whether to match entries by position or by key. read_step sets it before
  // gathering the entries, and the two forms also get different messages for a missing field.
  bool array_form = false;
  std::vector<std::pair<std::string, json::Value>> items;  // keys empty in the array form
};

// A wait step with the key "frame" gives "unknown field `frame`, expected " and then the accepted
// names. An empty key list gives "no fields" instead.
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  std::string out = "unknown field `";
  out += key;
  out += "`, expected ";
  out += keys.empty() ? std::string("no fields") : json::name_list(keys);
  return out;
}

// A converted value into its field, or the conversion's failure.
template <class T, class U>
Conversion assign(std::expected<U, std::string> converted, T& out) {
  // On failure the field is left untouched and the message moves on to the caller.
  if (!converted) return std::unexpected(std::move(converted.error()));
  // The explicit construction of T lets one helper serve fields whose type differs from the
  // converted one, such as text going into a filesystem path or an optional string.
  out = T(std::move(*converted));
  return {};
}

// A point: exactly two numbers, each read by `number` (64-bit for stage points, 32-bit for pixels).
template <class P, class Number>
Conversion to_pair(const json::Value& v, P& out, Number&& number) {
  // The kind is checked first because as_array is meant for array values only.
  if (v.kind() != json::Kind::array)
    return std::unexpected(json::invalid_type(json::describe(v), "an array of two numbers"));
  const auto& items = v.as_array();
  // Both shorter and longer arrays are refused: [1, 2, 3] fails with length 3 and [] with length
  // 0.
  if (items.size() != 2)
    return std::unexpected(json::invalid_length(items.size(), "an array of two numbers"));
  // The numbers are converted in order, so when both are bad the message is about the first.
  auto x = number(items[0]);
  if (!x) return std::unexpected(x.error());
  auto y = number(items[1]);
  if (!y) return std::unexpected(y.error());
  // Written only after both numbers have converted, so a half-read point never reaches the field.
  out = P{*x, *y};
  return {};
}

Conversion to_point(const json::Value& v, core::Pt& out) { return to_pair(v, out, json::to_f64); }
Conversion to_window_px(const json::Value& v, WindowPx& out) {
  return to_pair(v, out, json::to_f32);
}

// Reads a list of points of any length. An empty array is accepted and gives an empty path.
Conversion to_points(const json::Value& v, std::vector<core::Pt>& out) {
  if (v.kind() != json::Kind::array)
    return std::unexpected(json::invalid_type(json::describe(v), "a sequence"));
  out.clear();
  for (const json::Value& item : v.as_array()) {
    core::Pt p;
    // The first bad point ends the conversion. The points before it are already in `out` by then,
    // which does no harm because read_fields returns the error and drops the whole step.
    if (auto ok = to_point(item, p); !ok) return ok;
    out.push_back(p);
  }
  return {};
}

Conversion to_flag(const json::Value& v, bool& out) { return assign(json::to_bool(v), out); }
// The bound passed to the JSON conversion is the largest 32-bit value, so the result fits the
// field when assign narrows it.
Conversion to_count(const json::Value& v, std::uint32_t& out) {
  return assign(json::to_unsigned(v, UINT32_MAX, "u32"), out);
}
Conversion to_number(const json::Value& v, double& out) { return assign(json::to_f64(v), out); }
Conversion to_text(const json::Value& v, std::string& out) { return assign(json::to_text(v), out); }
Conversion to_path(const json::Value& v, std::filesystem::path& out) {
  return assign(json::to_text(v), out);
}

// An explicit null clears the field. For a colors step this equals leaving the key out, since both
// of its fields start empty.
Conversion to_optional_text(const json::Value& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  return assign(json::to_text(v), out);
}

// The fields of one variant: keys in declaration order, how many lead as required, and the
// conversion of field i into the step.
template <class T, std::size_t N, class Convert>
std::expected<T, std::string> read_fields(const Entries& entries, std::string_view variant,
                                          const std::array<std::string_view, N>& keys,
                                          const std::array<bool, N>& required, T step,
                                          Convert&& convert) {
  // One mark per field, used to refuse a key given twice and to find required fields that were not
  // given. The step passed in already holds the defaults, so an optional field that stays unmarked
  // keeps its default.
  std::array<bool, N> seen{};
  if (entries.array_form) {
    // Surplus entries must be refused before any conversion, because the converters send every
    // index past their last case to the last field. A fifth entry of a key step would otherwise
    // overwrite `alt`.
    if (entries.items.size() > N) {
      return std::unexpected(
          json::invalid_length(entries.items.size(), json::with_elements(variant, N)));
    }
    // Position i fills field i, so fields can only be left out from the end. ["key", "a", true]
    // sets key and ctrl, while shift and alt keep false.
    for (std::size_t i = 0; i < entries.items.size(); ++i) {
      if (auto ok = convert(step, i, entries.items[i].second); !ok)
        return std::unexpected(ok.error());
      seen[i] = true;
    }
  } else {
    // Entries are taken in the order they were gathered, so the first offending one decides the
    // message.
    for (const auto& [key, value] : entries.items) {
      // A linear search that ends at N when no key matches. The index it finds is the one the
      // converter switches on, so keys, `required` and the converter's cases must share one order.
      std::size_t i = 0;
      while (i < N && keys[i] != key) ++i;
      if (i == N) return std::unexpected(unknown_field(key, keys));
      // A repeated key is refused even when both values are equal.
      if (seen[i]) return std::unexpected(json::duplicate_field(keys[i]));
      seen[i] = true;
      if (auto ok = convert(step, i, value); !ok) return std::unexpected(ok.error());
    }
  }
  // Missing fields are looked for last, so a bad or unknown entry is reported ahead of a missing
  // one. With several missing, the first in declaration order is named.
  for (std::size_t i = 0; i < N; ++i) {
    if (seen[i] || !required[i]) continue;
    // In the array form the marked fields are a leading run, so the first missing index equals the
    // number of entries given. A drag_doc with only "from" stops at i = 1 and reports length 1.
    if (entries.array_form)
      return std::unexpected(json::invalid_length(i, json::with_elements(variant, N)));
    return std::unexpected(json::missing_field(keys[i]));
  }
  return step;
}

// Turns a tag index and its gathered entries into the matching step. The case numbers are
// positions in `step_tags` and must follow its order; the static_assert in the header compares
// only the number of tags, not their order. In each case the key array, the flags and the
// converter's indices go together, and the array form makes the key order part of the script
// format.
std::expected<Step, std::string> build_step(std::size_t tag, const Entries& e) {
  constexpr bool req = true;
  constexpr bool opt = false;
  // Each case yields an expected of its own step type. This generic lambda brings them all to the
  // common return type, passing the message on or moving the step into the variant.
  auto wrap = [](auto r) -> std::expected<Step, std::string> {
    if (!r) return std::unexpected(std::move(r.error()));
    return Step(std::move(*r));
  };
  switch (tag) {
    case 0:
      return wrap(read_fields(e, "struct variant Step::Key",
                              std::array<std::string_view, 4>{"key", "ctrl", "shift", "alt"},
                              {req, opt, opt, opt}, KeyStep{},
                              [](KeyStep& s, std::size_t i, const json::Value& v) {
                                // Index i is the position in the key list above, and `default`
                                // stands for the last key. A key added at the end therefore needs
                                // `alt` to get a case of its own.
                                switch (i) {
                                  case 0: return to_text(v, s.key);
                                  case 1: return to_flag(v, s.ctrl);
                                  case 2: return to_flag(v, s.shift);
                                  default: return to_flag(v, s.alt);
                                }
                              }));
    case 1:
      return wrap(read_fields(
          e, "struct variant Step::Text", std::array<std::string_view, 1>{"text"}, {req},
          TextStep{},
          [](TextStep& s, std::size_t, const json::Value& v) { return to_text(v, s.text); }));
    case 2:
      // The optional flags come in a different order than in a key step, which matters in the
      // array form: ["click_doc", [1, 2], true] sets shift, whereas ["key", "a", true] sets ctrl.
      return wrap(read_fields(e, "struct variant Step::ClickDoc",
                              std::array<std::string_view, 4>{"at", "shift", "ctrl", "right"},
                              {req, opt, opt, opt}, ClickDocStep{},
                              [](ClickDocStep& s, std::size_t i, const json::Value& v) {
                                switch (i) {
                                  case 0: return to_point(v, s.at);
                                  case 1: return to_flag(v, s.shift);
                                  case 2: return to_flag(v, s.ctrl);
                                  default: return to_flag(v, s.right);
                                }
                              }));
    case 3:
      return wrap(read_fields(e, "struct variant Step::DoubleClickDoc",
                              std::array<std::string_view, 1>{"at"}, {req}, DoubleClickDocStep{},
                              [](DoubleClickDocStep& s, std::size_t, const json::Value& v) {
                                return to_point(v, s.at);
                              }));
    case 4:
      return wrap(
          read_fields(e, "struct variant Step::DragDoc",
                      std::array<std::string_view, 5>{"from", "to", "steps", "ctrl", "shift"},
                      {req, req, opt, opt, opt}, DragDocStep{},
                      [](DragDocStep& s, std::size_t i, const json::Value& v) {
                        // `steps` precedes the flags, so the array form can reach ctrl only by
                        // giving a step count too. Without one, the count stays at
                        // drag_doc_default_steps, which is 6.
                        switch (i) {
                          case 0: return to_point(v, s.from);
                          case 1: return to_point(v, s.to);
                          case 2: return to_count(v, s.steps);
                          case 3: return to_flag(v, s.ctrl);
                          default: return to_flag(v, s.shift);
                        }
                      }));
    case 5:
      return wrap(read_fields(e, "struct variant Step::DragPathDoc",
                              std::array<std::string_view, 1>{"points"}, {req}, DragPathDocStep{},
                              [](DragPathDocStep& s, std::size_t, const json::Value& v) {
                                // Only the form of the list is checked here, not its length, so a
                                // path of no points or one point gets through to the step.
                                return to_points(v, s.points);
                              }));
    case 6:
      return wrap(read_fields(
          e, "struct variant Step::ClickPx", std::array<std::string_view, 2>{"at", "right"},
          {req, opt}, ClickPxStep{}, [](ClickPxStep& s, std::size_t i, const json::Value& v) {
            // The two fields have different types, but both conversions return the same result
            // type, so a conditional expression is enough.
            return i == 0 ? to_window_px(v, s.at) : to_flag(v, s.right);
          }));
    case 7:
      return wrap(read_fields(
          e, "struct variant Step::HoverPx", std::array<std::string_view, 1>{"at"}, {req},
          HoverPxStep{},
          [](HoverPxStep& s, std::size_t, const json::Value& v) { return to_window_px(v, s.at); }));
    case 8:
      return wrap(read_fields(
          e, "struct variant Step::HoverDoc", std::array<std::string_view, 1>{"at"}, {req},
          HoverDocStep{},
          [](HoverDocStep& s, std::size_t, const json::Value& v) { return to_point(v, s.at); }));
    case 9:
      // Neither colour is required, so a colors step without further entries is valid and leaves
      // both empty.
      return wrap(read_fields(e, "struct variant Step::Colors",
                              std::array<std::string_view, 2>{"stroke", "fill"}, {opt, opt},
                              ColorsStep{}, [](ColorsStep& s, std::size_t i, const json::Value& v) {
                                // The conditional selects the field itself, not a copy, so the
                                // conversion writes straight into the step.
                                return to_optional_text(v, i == 0 ? s.stroke : s.fill);
                              }));
    case 10:
      // Both entries are required, so the default percent of 0 in ZoomStep never survives a
      // successful read.
      return wrap(read_fields(e, "struct variant Step::Zoom",
                              std::array<std::string_view, 2>{"percent", "at"}, {req, req},
                              ZoomStep{}, [](ZoomStep& s, std::size_t i, const json::Value& v) {
                                return i == 0 ? to_number(v, s.percent) : to_point(v, s.at);
                              }));
    case 11:
      // Without `frames` the step keeps its default of one frame.
      return wrap(read_fields(
          e, "struct variant Step::Wait", std::array<std::string_view, 1>{"frames"}, {opt},
          WaitStep{},
          [](WaitStep& s, std::size_t, const json::Value& v) { return to_count(v, s.frames); }));
    case 12:
      // The path is taken from the text as it stands. Nothing is opened or looked up while the
      // script is read.
      return wrap(read_fields(
          e, "struct variant Step::Screenshot", std::array<std::string_view, 1>{"path"}, {req},
          ScreenshotStep{},
          [](ScreenshotStep& s, std::size_t, const json::Value& v) { return to_path(v, s.path); }));
    case 13:
      return wrap(read_fields(
          e, "struct variant Step::State", std::array<std::string_view, 1>{"path"}, {req},
          StateStep{},
          [](StateStep& s, std::size_t, const json::Value& v) { return to_path(v, s.path); }));
    // Tag 14 arrives here. read_tag returns only indices into `step_tags`, which has 15 entries,
    // and the cases above cover 0 to 13.
    default:
      // An exit step's further entries are ignored in the object form; the array form holds the tag
      // alone.
      if (e.array_form && !e.items.empty()) {
        return std::unexpected(json::invalid_length(
            e.items.size(), json::with_elements("unit variant Step::Exit", 0)));
      }
      return Step(ExitStep{});
  }
}

// The tag: a string naming one of the step variants.
std::expected<std::size_t, json::Error> read_tag(json::Reader& r) {
  // A failure of the reader itself is passed on unchanged, with the position it already carries.
  auto t = r.read_scalar();
  if (!t) return std::unexpected(std::move(t.error()));
  if (t->kind() != json::Kind::string) {
    return std::unexpected(
        r.error_here(json::invalid_type(json::describe(*t), "variant identifier")));
  }
  for (std::size_t i = 0; i < std::size(step_tags); ++i) {
    // The comparison is exact, so "Key" does not match "key". The index returned is what
    // build_step switches on.
    if (step_tags[i] == t->as_string()) return i;
  }
  return std::unexpected(r.error_here(json::unknown_variant(t->as_string(), step_tags)));
}

// Works in two stages, since in the object form the tag may follow the fields: the entries are
// first gathered unconverted, then build_step converts them once the tag is known. The reader is
// left just past the step, ready for the next element of the script.
std::expected<Step, json::Error> read_step(json::Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  Entries entries;
  // Empty until a tag was read; index 0 is a real tag, so a plain number could not show its
  // absence.
  std::optional<std::size_t> tag;
  if (*kind == json::Kind::object) {
    if (auto ok = r.begin_object(); !ok) return std::unexpected(std::move(ok.error()));
    std::string_view key;
    for (;;) {
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      // The tag is taken out here and never joins the entries, so read_fields does not meet "do"
      // as an unknown key.
      if (key == "do") {
        // Checked before the second value is read, so a repeated tag is refused whatever it holds.
        if (tag) return std::unexpected(r.error_here(json::duplicate_field("do")));
        auto t = read_tag(r);
        if (!t) return std::unexpected(std::move(t.error()));
        tag = *t;
        continue;
      }
      // The key is only a view filled in by the reader, so it is copied before the reader moves on
      // to the value.
      std::string member(key);
      auto value = r.read_value(json::KeyOrder::text);
      if (!value) return std::unexpected(std::move(value.error()));
      entries.items.emplace_back(std::move(member), std::move(*value));
    }
    // Without a tag the gathered fields cannot be judged, so this is reported ahead of anything
    // wrong in them.
    if (!tag) return std::unexpected(r.error_here(json::missing_field("do")));
  } else if (*kind == json::Kind::array) {
    entries.array_form = true;
    if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok.error()));
    auto first = r.next_element();
    if (!first) return std::unexpected(std::move(first.error()));
    // An empty array gets the same message as an object without "do".
    if (!*first) return std::unexpected(r.error_here(json::missing_field("do")));
    auto t = read_tag(r);
    if (!t) return std::unexpected(std::move(t.error()));
    tag = *t;
    for (;;) {
      auto more = r.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto value = r.read_value(json::KeyOrder::text);
      if (!value) return std::unexpected(std::move(value.error()));
      // The key stays empty because read_fields goes by position in this form.
      entries.items.emplace_back(std::string(), std::move(*value));
    }
  } else {
    // The value is read only so that the message can describe what stood in place of a step.
    auto v = r.read_scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    return std::unexpected(
        r.error_here(json::invalid_type(json::describe(*v), "internally tagged enum Step")));
  }
  // The tag is set here, as both branches above return early without one. Conversion happens after
  // the whole step has been read, so a bad field is reported at the place reading has reached, the
  // step's end, and not at the field.
  auto step = build_step(*tag, entries);
  if (!step) return std::unexpected(r.error_here(std::move(step.error())));
  return std::move(*step);
}

}  // namespace

// Reads the steps one after another and returns either all of them or the first error; steps
// already built are dropped on a refusal. An empty array gives an empty list.
std::expected<std::vector<Step>, json::Error> parse_gui_script(std::string_view text) {
  json::Reader r(text);
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::array) {
    auto v = r.read_scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    return std::unexpected(r.error_here(json::invalid_type(json::describe(*v), "a sequence")));
  }
  if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok.error()));
  std::vector<Step> steps;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    auto step = read_step(r);
    if (!step) return std::unexpected(std::move(step.error()));
    steps.push_back(std::move(*step));
  }
  // Called only after the array has closed. An error here refuses the script even though every
  // step was built.
  if (auto ok = r.finish(); !ok) return std::unexpected(std::move(ok.error()));
  return steps;
}

std::expected<std::vector<Step>, std::string> read_gui_script(std::string_view bytes) {
  // The three bytes of the UTF-8 byte-order mark. The loop removes as many as stand in a row, so
  // two marks take six bytes off the front.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
  // Checked before parsing, so bad encoding gets this plain message, without a line or column.
  if (!core::valid_utf8(bytes))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  auto steps = parse_gui_script(bytes);
  // Here the structured error becomes text, the form promised to the caller.
  if (!steps) return std::unexpected(steps.error().text());
  return std::move(*steps);
}

}  // namespace kinu::app::gui_script
