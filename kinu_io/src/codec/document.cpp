// document.json: the archive's reading and writing of a whole document through the model's
// record descriptions (model_json_fields.hpp), with the two things only the archive does: the
// lenient reading of the ruler guides and the `schema` computed from the content.
//
// The description layer reads straight from the text in one pass, in text order with repeated
// keys refused; tagged records alone are taken in whole before their fields are read, so a
// document of any size is never held as a value tree.
#include "codec/document.hpp"

#include <limits>
#include <optional>
#include <vector>

#include "json_record.hpp"
#include "model_json.hpp"
#include "model_json_fields.hpp"

namespace kinu::io {

namespace {

namespace j = core::json;
namespace fields = core::fields;
using core::Guide;
using core::GuideAxis;
using j::Reader;
template <typename T>
using Read = std::expected<T, j::Error>;

constexpr auto& guide_axis_names = core::guide_axis_names;

// Ruler guides, read leniently: what cannot be used becomes a placeholder that the loader's
// repair removes with a notice; only malformed JSON fails.

// The guide list keeps at most this many guides and as many placeholders, whatever the input;
// the loader's repair then keeps 1000 and reports the rest.
constexpr std::size_t guide_list_cap = 1001;
const Guide unreadable_guide{GuideAxis::Horizontal, std::numeric_limits<double>::quiet_NaN()};

// Skips the remaining members or items of the container just entered.
Read<void> skip_rest(Reader& r, bool object) {
  for (;;) {
    std::string_view key;
    auto more = object ? r.next_key(key) : r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    KINU_JSON_TRY(r.skip_value());
  }
}

Read<std::optional<GuideAxis>> read_guide_axis_lenient(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == j::Kind::string) {
    auto text = r.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    if (*text == guide_axis_names[0]) return GuideAxis::Horizontal;
    if (*text == guide_axis_names[1]) return GuideAxis::Vertical;
    return std::nullopt;
  }
  if (*kind != j::Kind::object) {
    KINU_JSON_TRY(r.skip_value());
    return std::nullopt;
  }
  // {"vertical": null} and nothing else.
  KINU_JSON_TRY(r.begin_object());
  std::string_view key;
  auto first = r.next_key(key);
  if (!first) return std::unexpected(std::move(first.error()));
  if (!*first) return std::nullopt;
  std::optional<GuideAxis> axis;
  if (key == guide_axis_names[0]) axis = GuideAxis::Horizontal;
  if (key == guide_axis_names[1]) axis = GuideAxis::Vertical;
  auto value_kind = r.peek();
  if (!value_kind) return std::unexpected(std::move(value_kind.error()));
  if (*value_kind == j::Kind::null) {
    KINU_JSON_TRY(r.read_null());
  } else {
    KINU_JSON_TRY(r.skip_value());
    axis.reset();
  }
  auto second = r.next_key(key);
  if (!second) return std::unexpected(std::move(second.error()));
  if (!*second) return axis;
  KINU_JSON_TRY(r.skip_value());
  KINU_JSON_TRY(skip_rest(r, true));
  return std::nullopt;
}

Read<std::optional<double>> read_guide_pos_lenient(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == j::Kind::unsigned_integer || *kind == j::Kind::negative_integer ||
      *kind == j::Kind::floating) {
    auto v = r.read_number();
    if (!v) return std::unexpected(std::move(v.error()));
    return v->as_double();
  }
  KINU_JSON_TRY(r.skip_value());
  return std::nullopt;
}

// One entry: a guide, or none when it cannot be used (which is no failure).
Read<std::optional<Guide>> read_guide_entry(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  std::optional<GuideAxis> axis;
  std::optional<double> pos;
  if (*kind == j::Kind::object) {
    KINU_JSON_TRY(r.begin_object());
    int axis_count = 0;
    int pos_count = 0;
    for (;;) {
      std::string_view key;
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (key == "axis") {
        ++axis_count;
        auto a = read_guide_axis_lenient(r);
        if (!a) return std::unexpected(std::move(a.error()));
        axis = *a;
      } else if (key == "pos") {
        ++pos_count;
        auto p = read_guide_pos_lenient(r);
        if (!p) return std::unexpected(std::move(p.error()));
        pos = *p;
      } else {
        KINU_JSON_TRY(r.skip_value());
      }
    }
    if (axis_count != 1 || pos_count != 1 || !axis || !pos) return std::nullopt;
    return Guide{*axis, *pos};
  }
  if (*kind == j::Kind::array) {
    KINU_JSON_TRY(r.begin_array());
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::nullopt;
    auto a = read_guide_axis_lenient(r);
    if (!a) return std::unexpected(std::move(a.error()));
    more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::nullopt;
    auto p = read_guide_pos_lenient(r);
    if (!p) return std::unexpected(std::move(p.error()));
    more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more) {
      KINU_JSON_TRY(r.skip_value());
      KINU_JSON_TRY(skip_rest(r, false));
      return std::nullopt;
    }
    if (!*a || !*p) return std::nullopt;
    return Guide{**a, **p};
  }
  KINU_JSON_TRY(r.skip_value());
  return std::nullopt;
}

Read<std::vector<Guide>> read_guides(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  std::vector<Guide> guides;
  if (*kind == j::Kind::null) {
    KINU_JSON_TRY(r.read_null());
    return guides;
  }
  if (*kind != j::Kind::array) {
    KINU_JSON_TRY(r.skip_value());
    guides.push_back(unreadable_guide);
    return guides;
  }
  KINU_JSON_TRY(r.begin_array());
  std::size_t valid = 0;
  std::size_t placeholders = 0;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return guides;
    if (valid == guide_list_cap) {
      KINU_JSON_TRY(r.skip_value());
      continue;
    }
    auto entry = read_guide_entry(r);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (*entry) {
      guides.push_back(**entry);
      ++valid;
    } else if (placeholders < guide_list_cap) {
      guides.push_back(unreadable_guide);
      ++placeholders;
    }
  }
}

// The guide list's codec: the lenient reader, and the model's guide records for writing.
struct LenientGuidesCodec {
  using type = std::vector<Guide>;
  Read<type> read(j::StreamSlot& slot) const {
    slot.mark_consumed();
    return read_guides(slot.reader());
  }
  void write(j::Writer& w, const type& guides) const {
    j::list_of(fields::model_codec<Guide>).write(w, guides);
  }
};

// The archive's stage and document records: the model's fields, the guides read leniently. The
// timelines, symbols and assets go through the model's entry points, compiled once in kinu_core.

const auto& archive_stage_record() {
  static const auto& model = fields::stage_record().fields;
  static const auto record = j::record<core::Stage>(
      fields::stage_record().expecting, std::get<0>(model), std::get<1>(model), std::get<2>(model),
      std::get<3>(model),
      j::default_field("guides", &core::Stage::guides, LenientGuidesCodec{}, std::vector<Guide>{})
          .written_if(fields::non_empty<std::vector<Guide>>));
  return record;
}

const auto& archive_document_record() {
  static const auto& model = fields::document_record().fields;
  static const auto record = j::record<core::Document>(
      fields::document_record().expecting, std::get<0>(model), std::get<1>(model),
      std::get<2>(model),
      j::required_field("stage", &core::Document::stage, j::nested(archive_stage_record())),
      j::with_codec(std::get<4>(model), fields::model_codec<core::Timeline>),
      j::with_codec(std::get<5>(model), fields::model_codec<core::SymbolMap>),
      j::with_codec(std::get<6>(model), fields::model_codec<core::AssetMap>));
  return record;
}

}  // namespace

void write_document_json(const core::Document& doc, std::string& out) {
  // A copy shares every record; only the version to write differs.
  core::Document versioned = doc.clone();
  versioned.schema = doc.required_schema();
  j::Writer w(out);
  j::write_record(w, archive_document_record(), versioned);
}

std::expected<core::Document, j::Error> parse_document_json(std::string_view bytes) {
  Reader r(bytes);
  auto doc = j::read_stream(r, j::nested(archive_document_record()));
  if (!doc) return doc;
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return doc;
}

}  // namespace kinu::io
