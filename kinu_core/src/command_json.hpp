// The JSON form of commands: the reader of one command (script steps and the nested commands
// of a batch), the writer whose value the command journal keeps, the journal values of the
// payload records that commands carry, and the brush settings as the preferences text keeps them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "command.hpp"
#include "json.hpp"

namespace kinu::core {

// One command from a parsed value: an object whose "cmd" names the kind (by wire name, or by
// index in a nested command), or an array of the tag and the field values in field order.
// A command-script step must be an object with a string "cmd"; the script runner checks that
// before calling. The error is the reading failure's sentence, exactly.
std::expected<Command, std::string> read_command(const json::Value& value);

// Whether the kind (and, for a batch, every nested command) has its JSON form here.
bool command_json_supported(const Command& command);

// The command as a value tree: "cmd" and every field, keys in ascending byte order, none as
// null (except an absent "end" of "timeline.clear_keyframe"), non-finite numbers as null.
// Fails for a kind without its JSON form; the journal then stores null.
std::expected<json::Value, std::string> command_json_value(const Command& command);

// Journal values of payload records

// The same keys and value forms as inside a journalled command: objects in key byte order,
// 32-bit numbers widened, non-finite numbers as null, tagged records with their tag. Keys left
// out: a path's "stroke", "fill" and "samples" when it has none, a node's handles at (0, 0) and
// its width factor 1, a radial paint's "shape" and a stroke's "nib" when none, an instance's or
// bitmap's "blend" when normal, an instance's "name" when empty, and a keyframe's "tween",
// "camera" and "motion" when none and its "label" when empty. None of them can fail.
json::Value json_value(const Xform& xform);
json::Value json_value(const ColorFx& fx);
// The path as an element: "type": "path" with the path's own keys.
json::Value json_value(const VectorPath& path);
json::Value json_value(const Element& element);
json::Value json_value(const Keyframe& key);
// One [frame, keyframe] pair of a clip layer's keys, as "timeline.paste_frames" writes it.
json::Value keyframe_pair_json_value(const std::pair<std::uint32_t, Keyframe>& entry);
json::Value json_value(const ClipLayer& layer);
json::Value json_value(const FramesClip& clip);
json::Value json_value(const AssetKind& kind);
// All seven keys, "folder" and "source_name" also when empty; never the medium's bytes.
json::Value json_value(const Asset& asset);
json::Value json_value(const Ease& ease);
json::Value json_value(const RotateMode& rotate);
json::Value json_value(const Tween& tween);
json::Value json_value(const CameraState& camera);
json::Value json_value(const MotionPath& motion);
json::Value json_value(const Guide& guide);
json::Value json_value(const Fps& fps);
// The plain enumerations as their names.
json::Value json_value(AlignOp op);
json::Value json_value(BlendMode blend);
json::Value json_value(EraseMode mode);
json::Value json_value(LayerKind kind);
json::Value json_value(LayerRole role);
json::Value json_value(LoopMode mode);

// Geometry, paint and the payload records of the drawing kinds, and the outcome of an edit.
json::Value json_value(const Rect& rect);
// Null, or [x0, y0, x1, y1].
json::Value bounds_json_value(const std::optional<Rect>& bounds);
json::Value json_value(const Affine& affine);
json::Value json_value(const std::optional<Nib>& nib);
json::Value json_value(const Paint& paint);
json::Value json_value(const GradientStop& stop);
json::Value json_value(const std::optional<StrokeStyle>& stroke);
json::Value json_value(const PathNode& node);
json::Value json_value(const PenSample& sample);
// The tilt of a pen event: null or [a, b].
json::Value tilt_json_value(const std::optional<std::pair<float, float>>& tilt);
json::Value json_value(const BrushSettings& brush);
json::Value json_value(const RasterBrush& brush);
json::Value json_value(const ShapeKind& shape);
// {"kind": "layer" | "element" | "symbol" | "asset" | "clip", "id": id}
json::Value json_value(const AnyId& id);
json::Value json_value(const ApplyOutcome& outcome);

// Brush settings in the preferences text

// One object at the writer's current nesting, keys in declaration order, numbers by the
// writer's style (an indented preferences writer keeps 32-bit numbers in their own shortest
// form: 0.1 stays 0.1). BrushSettings writes "as_fill" and "merge" only when true; RasterBrush
// writes every key.
void write_pretty(json::Writer& w, const BrushSettings& brush);
void write_pretty(json::Writer& w, const RasterBrush& brush);

}  // namespace kinu::core
