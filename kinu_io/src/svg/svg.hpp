// SVG routines shared by the import and the export: the notes on what was left out or changed,
// path data commands with their bounding box, the filled path an imported shape becomes, and
// the recoloured images of the export.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"
#include "render.hpp"

namespace kinu::io {

// Notes

// One thing an import or export left out or changed. Kinds: "skipped", "approximated",
// "converted", "noted". The id names what the note is about ("E12", "L3", an SVG element id).
// What a note is, for a reader that acts on it; its text is for people and may be reworded.
enum class SvgNoteCode : std::uint8_t { Other, Image };

struct SvgNote {
  std::optional<std::string> id;
  std::string kind;
  std::string text;
  SvgNoteCode code = SvgNoteCode::Other;
  // The code follows the text, so two notes are equal by what the user reads.
  bool operator==(const SvgNote& other) const {
    return id == other.id && kind == other.kind && text == other.text;
  }
};

// Each distinct note once, in the order first added, with how often it was added.
struct SvgNotes {
  std::vector<SvgNote> notes;
  std::vector<std::uint32_t> counts;  // may be shorter than `notes` after append_repeat_counts
  bool operator==(const SvgNotes&) const = default;
};

// Counts a repeat of an equal note (same id, kind and text) instead of adding it again; a count
// stops at the u32 maximum.
void add_note(SvgNotes& notes, std::optional<std::string> id, std::string text,
              std::string_view kind, SvgNoteCode code = SvgNoteCode::Other);
// Adds a note the caller knows equals none already there, as if added `count` times; it costs
// no search of the notes before it.
void add_new_note(SvgNotes& notes, std::optional<std::string> id, std::string text,
                  std::string_view kind, std::uint32_t count);

// Appends " ({} times)" to every note counted more than once and empties the counts, so a
// second call changes nothing. Called once, after the last note.
void append_repeat_counts(SvgNotes& notes);

// "Kind: text", or "Kind (id): text", the kind's first letter upper-cased.
std::string svg_note_text(const SvgNote& note);

// Path data

// The path data of one exported path and the box of every point written, in bounds space.
struct SvgPathData {
  std::string d;
  core::Rect bounds;  // x0, y0 the minima; x1, y1 the maxima
  bool has_point = false;
  std::uint64_t subpaths = 0;  // "M" commands; kept by the writer, not by svg_path_command
};

// Numbers of the export's path data and attributes: 0 for zero and non-finite values; shortest
// digits, plain for magnitudes in [0.0001, 10^15), else with an exponent ("1e-5", "2.5e15"). A
// float is written by its own shortest digits (0.3f as 0.3).
void append_svg_number(std::string& out, double value);
void append_svg_number(std::string& out, float value);
std::string svg_number_text(double value);

// Grows the box by a point (the first point starts it), passing over coordinates that are not
// numbers.
void svg_widen_box(core::Rect& box, bool& has_point, core::Pt p);

// Appends the command letter, then " x y" for each point mapped by `path_matrix`, then one
// space; widens the box by each point mapped further by `bounds_matrix`. Numbers as
// append_svg_number writes them.
void svg_path_command(const core::Affine& path_matrix, const core::Affine& bounds_matrix,
                      SvgPathData& data, char command, const std::vector<core::Pt>& points);

// Imported fills and exported images

// The filled path of an imported shape: open subpaths closed, degenerate ones dropped, node
// ids renumbered from 0; no contours and no fill when no subpath encloses any area.
core::VectorPath svg_fill_path(core::FillRule fill_rule, std::vector<core::Contour> subpaths,
                               core::Paint fill);

// Red, green and blue multipliers exactly 1 and no offsets: the effect is only an opacity (a
// NaN alpha multiplier is not).
bool svg_color_fx_alpha_only(const core::ColorFx& fx);

// The colour effect on straight RGBA bytes in place; fully transparent pixels stay as they are
// and bytes past the last whole pixel are ignored.
void apply_color_fx_pixels(std::span<std::uint8_t> rgba, const core::ColorFx& fx);

// A bitmap's decoded image with the colour effect applied, as PNG bytes for embedding. Only an
// effect that is not alpha-only recolours (a lone alpha multiplier becomes the image's opacity
// instead). Fails with the encoder's text.
std::expected<std::vector<std::uint8_t>, std::string> svg_bitmap_png(const core::ColorFx& fx,
                                                                     render::Pixmap image);

}  // namespace kinu::io
