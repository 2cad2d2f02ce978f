// The payload readers of model_json.hpp, instantiated for every type with entry points: value
// trees, as command payloads are read.
#include "model_json.hpp"

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::core {

namespace j = json;
using fields::Channels;
using fields::ClipKey;
using fields::Is;

template <class T>
std::expected<T, j::Error> read_payload(const j::Value& value) {
  return j::read_tree(value, fields::codec_of(Is<T>{}));
}

#define KINU_INSTANTIATE(T) template std::expected<T, j::Error> read_payload<T>(const j::Value&);
KINU_MODEL_JSON_TYPES(KINU_INSTANTIATE)
#undef KINU_INSTANTIATE

}  // namespace kinu::core
