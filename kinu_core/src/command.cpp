// The command vocabulary's tables (wire names, labels, frame extents) and the check of its kind
// traits, batch errors, the batch kind and `Document::apply`, which hands every other kind to its
// family source.
#include "command.hpp"

#include "command_exec.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kinu::core {

namespace {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// 1,000,000 frames at 24 fps last 11.6 hours; the message rounds down.
constexpr int frame_limit_hours_at_24 = 11;

std::string_view role_title(LayerRole role) {
  switch (role) {
    case LayerRole::Normal: return "Normal Layer";
    case LayerRole::Mask: return "Mask Layer";
    case LayerRole::Guide: return "Guide Layer";
  }
  return "Normal Layer";
}

constexpr auto wire_names = [] {
  std::array<std::string_view, command_kind_count> names{};
  for (std::size_t i = 0; i < command_kind_count; ++i) names[i] = command_traits[i].wire;
  return names;
}();

// A row's flags agree with its kind's members, and no wire name is given twice.
template <std::size_t I>
constexpr bool row_fits() {
  using K = std::variant_alternative_t<I, Command::Kind>;
  constexpr CommandTraits row = command_traits[I];
  constexpr bool targetable = requires(const K& k) {
    { k.tl } -> std::convertible_to<TimelineRef>;
    { k.layer } -> std::convertible_to<LayerId>;
    { k.frame } -> std::convertible_to<std::uint32_t>;
  };
  constexpr bool listed = requires(const K& k) {
    { k.ids } -> std::convertible_to<Command::Ids>;
  };
  if (row.edit_target && !targetable) return false;
  if (row.id_list && !listed) return false;
  if ((row.family == CommandFamily::Batch) != std::is_same_v<K, Command::Batch>) return false;
  for (std::size_t j = 0; j < I; ++j) {
    if (command_traits[j].wire == row.wire) return false;
  }
  return !row.wire.empty();
}

template <std::size_t... I>
constexpr bool all_rows_fit(std::index_sequence<I...>) {
  return (row_fits<I>() && ...);
}

}  // namespace

static_assert(all_rows_fit(std::make_index_sequence<command_kind_count>{}),
              "each kind's row names a unique wire name, and its flags match the kind's members");

// The vocabulary

std::span<const std::string_view> command_wire_names() { return wire_names; }

// Out of line: copying or destroying a command visits all of its kinds, which costs every unit
// that includes this header a large instantiation.
Command::Command(const Command&) = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(const Command&) = default;
Command& Command::operator=(Command&&) noexcept = default;
Command::~Command() = default;

std::string_view Command::wire_name() const { return command_traits[index()].wire; }

std::size_t Command::field_count() const { return command_traits[index()].fields; }

std::string Command::label() const {
  const std::string_view fixed = command_traits[index()].label;
  return std::visit(
      Overloaded{
          [&](const LayerSetParent& k) {
            return std::string(k.parent ? "Move Layer Into" : "Move Layer Out");
          },
          [&](const LayerSetRole& k) { return std::string(role_title(k.role)); },
          [&](const InsertKeyframe& k) {
            return std::string(k.blank ? "Insert Blank Keyframe" : "Insert Keyframe");
          },
          [&](const ConvertToKeyframes& k) {
            return std::string(k.blank ? "Convert to Blank Keyframes" : "Convert to Keyframes");
          },
          [&](const PasteFrames& k) {
            return std::string(k.overwrite ? "Paste and Overwrite Frames" : "Paste Frames");
          },
          [&](const TweenSetMotionPath& k) {
            return std::string(k.path ? "Motion Path" : "Remove Motion Path");
          },
          [&](const TweenSet& k) { return std::string(k.tween ? "Set Tween" : "Remove Tween"); },
          [&](const RasterStroke& k) {
            return std::string(k.brush.erase ? "Raster Erase" : "Raster Paint");
          },
          [&](const ElementAlign& k) { return std::string(kinu::core::label(k.op)); },
          [&](const Batch& k) { return k.label; },
          [&](const auto&) { return std::string(fixed); },
      },
      kind);
}

std::optional<std::uint64_t> Command::frame_extent() const {
  using U = std::uint64_t;
  return std::visit(
      Overloaded{
          [](const InsertFrames& k) -> std::optional<U> { return U{k.at} + k.count; },
          [](const RemoveFrames& k) -> std::optional<U> { return U{k.start} + 1; },
          [](const InsertKeyframe& k) -> std::optional<U> { return U{k.at} + 1; },
          [](const ClearKeyframe& k) -> std::optional<U> {
            return k.end ? U{*k.end} : U{k.at} + 1;
          },
          [](const ConvertToKeyframes& k) -> std::optional<U> { return U{k.end}; },
          [](const ClearFrames& k) -> std::optional<U> { return U{k.end}; },
          [](const ReverseFrames& k) -> std::optional<U> { return U{k.end}; },
          [](const PasteFrames& k) -> std::optional<U> {
            U longest = 0;
            for (const auto& layer : k.clip.layers) longest = std::max(longest, U{layer.len});
            return U{k.at} + longest;
          },
          [](const MoveFrames& k) -> std::optional<U> {
            const U span = k.end < k.start ? 0 : U{k.end} - k.start;
            return std::max(U{k.end}, U{k.to} + span);
          },
          [](const SetSpanEnd& k) -> std::optional<U> { return std::max(U{k.key} + 1, U{k.end}); },
          // A part selection only cuts shapes of a frame that exists; its frame adds none.
          [](const SelectPart&) -> std::optional<U> { return std::nullopt; },
          // Every other kind with a frame field names one frame: the tween, drawing, raster,
          // element, path, fill, symbol, placement, instance, pose and camera kinds.
          [](const auto& k) -> std::optional<U> {
            if constexpr (requires { k.frame; })
              return U{k.frame} + 1;
            else
              return std::nullopt;
          },
      },
      kind);
}

// Outcome, batch and apply

CoreError batch_error(std::size_t position, const Command& member, CoreError error) {
  if (error.kind != CoreError::Kind::Invalid) return error;
  return CoreError::invalid("Step " + std::to_string(position + 1) + " (" + member.label() +
                            "): " + error.text);
}

namespace exec {

std::expected<void, CoreError> check_frame_extent(std::optional<std::uint64_t> extent) {
  if (extent && *extent > frame_extent_max) {
    return refuse("Frame numbers are limited to " + std::to_string(frame_extent_max) + " (about " +
                  std::to_string(frame_limit_hours_at_24) + " hours at 24 fps).");
  }
  return {};
}

Result run(Document& doc, const Command::Batch& k) {
  ApplyOutcome outcome;
  for (std::size_t i = 0; i < k.commands.size(); ++i) {
    auto step = doc.apply(k.commands[i]);
    if (!step) return std::unexpected(batch_error(i, k.commands[i], std::move(step.error())));
    outcome.created.insert(outcome.created.end(), step->created.begin(), step->created.end());
    outcome.diagnostics.insert(outcome.diagnostics.end(), step->diagnostics.begin(),
                               step->diagnostics.end());
    if (step->message)
      outcome.message = outcome.message ? *outcome.message + "\n" + *step->message : *step->message;
  }
  return outcome;
}

}  // namespace exec

std::expected<ApplyOutcome, CoreError> Document::apply(const Command& command) {
  // Before anything else, the kind's own fields included.
  if (const auto fits = exec::check_frame_extent(command.frame_extent()); !fits)
    return std::unexpected(fits.error());
  // One overload per kind in command_exec.hpp: a kind without its own is a compile error here.
  return std::visit([&](const auto& kind) -> exec::Result { return exec::run(*this, kind); },
                    command.kind);
}

}  // namespace kinu::core
