// The compact writer of model_json.hpp, instantiated for every type with entry points.
#include "model_json.hpp"

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::core {

namespace j = json;
using fields::Channels;
using fields::ClipKey;
using fields::Is;

template <class T>
void write_json(j::Writer& writer, const T& value) {
  fields::codec_of(Is<T>{}).write(writer, value);
}

#define KINU_INSTANTIATE(T) template void write_json<T>(j::Writer&, const T&);
KINU_MODEL_JSON_TYPES(KINU_INSTANTIATE)
#undef KINU_INSTANTIATE

}  // namespace kinu::core
