// The document readers of model_json.hpp, instantiated for every type with entry points: the
// pull reader in text order, as document.json is read.
#include "model_json.hpp"

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::core {

namespace j = json;
using fields::Channels;
using fields::ClipKey;
using fields::Is;

template <class T>
std::expected<T, j::Error> read_json(j::Reader& reader) {
  return j::read_stream(reader, fields::codec_of(Is<T>{}));
}

#define KINU_INSTANTIATE(T) template std::expected<T, j::Error> read_json<T>(j::Reader&);
KINU_MODEL_JSON_TYPES(KINU_INSTANTIATE)
#undef KINU_INSTANTIATE

}  // namespace kinu::core
