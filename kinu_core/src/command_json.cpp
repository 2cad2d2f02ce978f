// The command envelope and the field readers of the kinds that have one so far.
#include "command_json.hpp"

#include "model_json.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kinu::core {

namespace {

using Fail = std::optional<std::string>;

// One field of a kind: its key, whether absence is allowed (the field then keeps its default),
// and its reader, which stores the value or returns the error text.
struct Field {
  std::string_view key;
  bool has_default;
  std::function<Fail(const json::Value&)> read;
};

// Members in key order, "cmd" left out; unknown keys skipped unread; the first failure ends
// reading; then the first absent field without a default is reported.
Fail read_fields(const json::Value& object, std::span<const Field> fields) {
  std::vector<bool> seen(fields.size(), false);
  for (const auto& member : object.as_object()) {
    if (member.key == "cmd") continue;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != member.key) continue;
      if (Fail f = fields[i].read(member.value)) return f;
      seen[i] = true;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && !fields[i].has_default) return json::missing_field(fields[i].key);
  }
  return std::nullopt;
}

template <typename T>
Fail store(std::expected<T, std::string> value, T& out) {
  if (!value) return std::move(value.error());
  out = std::move(*value);
  return std::nullopt;
}

Field tl_field(TimelineRef& out) {
  return {"tl", true, [&out](const json::Value& v) -> Fail {
            auto tl = read_timeline_ref(v);
            if (!tl) return tl.error().message;
            out = *tl;
            return std::nullopt;
          }};
}

template <typename Id>
Field id_field(std::string_view key, Id& out) {
  return {key, false, [&out](const json::Value& v) -> Fail {
            auto n = json::to_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
            if (!n) return std::move(n.error());
            out = Id{*n};
            return std::nullopt;
          }};
}

Field position_field(std::string_view key, bool has_default, std::uint64_t& out) {
  return {key, has_default, [&out](const json::Value& v) {
            return store(json::to_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "usize"), out);
          }};
}

Field text_field(std::string_view key, std::string& out) {
  return {key, false, [&out](const json::Value& v) { return store(json::to_text(v), out); }};
}

// The fields are read into `kind` before it is moved into the command.
template <typename K>
std::expected<Command, std::string> finish(const json::Value& object, std::span<const Field> fields, K& kind) {
  if (Fail fail = read_fields(object, fields)) return std::unexpected(std::move(*fail));
  return Command(std::move(kind));
}

std::expected<Command, std::string> read_document_rename(const json::Value& o) {
  Command::DocumentRename c;
  const Field fields[] = {text_field("name", c.name)};
  return finish(o, fields, c);
}

std::expected<Command, std::string> read_layer_create(const json::Value& o) {
  Command::LayerCreate c;
  const Field fields[] = {
      tl_field(c.tl),
      {"name", true,
       [&c](const json::Value& v) -> Fail {
         if (v.is_null()) return std::nullopt;
         std::string name;
         if (Fail f = store(json::to_text(v), name)) return f;
         c.name = std::move(name);
         return std::nullopt;
       }},
      {"kind", true,
       [&c](const json::Value& v) -> Fail {
         auto k = read_unit_enum(v, layer_kind_names);
         if (!k) return k.error().message;
         c.kind = static_cast<LayerKind>(*k);
         return std::nullopt;
       }},
      {"index", true,
       [&c](const json::Value& v) -> Fail {
         if (v.is_null()) return std::nullopt;
         std::uint64_t index = 0;
         if (Fail f = store(json::to_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "usize"), index)) return f;
         c.index = index;
         return std::nullopt;
       }},
  };
  return finish(o, fields, c);
}

std::expected<Command, std::string> read_layer_delete(const json::Value& o) {
  Command::LayerDelete c;
  const Field fields[] = {tl_field(c.tl), id_field("layer", c.layer)};
  return finish(o, fields, c);
}

std::expected<Command, std::string> read_layer_rename(const json::Value& o) {
  Command::LayerRename c;
  const Field fields[] = {tl_field(c.tl), id_field("layer", c.layer), text_field("name", c.name)};
  return finish(o, fields, c);
}

std::expected<Command, std::string> read_layer_reorder(const json::Value& o) {
  Command::LayerReorder c;
  const Field fields[] = {tl_field(c.tl), id_field("layer", c.layer), position_field("to_index", false, c.to_index)};
  return finish(o, fields, c);
}

std::expected<Command, std::string> read_layer_duplicate(const json::Value& o) {
  Command::LayerDuplicate c;
  const Field fields[] = {tl_field(c.tl), id_field("layer", c.layer)};
  return finish(o, fields, c);
}

using KindReader = std::expected<Command, std::string> (*)(const json::Value&);

struct KindEntry {
  std::string_view wire_name;
  KindReader read;
};

constexpr KindEntry kind_readers[] = {
    {"document.rename", read_document_rename}, {"layer.create", read_layer_create},
    {"layer.delete", read_layer_delete},       {"layer.rename", read_layer_rename},
    {"layer.reorder", read_layer_reorder},     {"layer.duplicate", read_layer_duplicate},
};

}  // namespace

std::expected<Command, std::string> read_command_object(const json::Value& object) {
  const json::Value* tag = object.find("cmd");
  if (tag == nullptr) return std::unexpected(json::missing_field("cmd"));
  if (tag->kind() != json::Kind::string) {
    return std::unexpected(json::invalid_type(json::describe(*tag), "variant identifier"));
  }
  const std::string& name = tag->as_string();
  const auto names = command_wire_names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return std::unexpected(json::unknown_variant(name, names));
  }
  for (const auto& entry : kind_readers) {
    if (entry.wire_name == name) return entry.read(object);
  }
  return std::unexpected("reading \"" + name + "\" commands from JSON is not available yet");
}

}  // namespace kinu::core
