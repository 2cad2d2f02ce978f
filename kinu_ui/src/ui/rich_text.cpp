/*
 * Measures, paints, shortens and wraps text with Dear ImGui's fonts. Styled text takes one path
 * for measuring and painting: sections are split at line feeds into pieces, the pieces are
 * measured and stacked into lines, and a callback gets each piece with its corner. Measuring
 * passes a callback that does nothing, painting one that draws, so both agree on the size. The
 * plain-string functions instead measure candidate strings against a width.
 */
#include "ui/rich_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "text.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"

namespace kinu::ui {
namespace {

constexpr std::string_view ellipsis = "\u2026";

Vec2 measure(Context& ctx, std::string_view text, const FontId& font) {
  const ResolvedFont rf = ctx.font(font);
  if (!rf.font) return {};
  const ImVec2 s =
      rf.font->CalcTextSizeA(rf.draw_size, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

// One piece of a line: a section's text up to a line feed.
struct Piece {
  // A view into the section's string; `font` points at the section's font or the caller's default,
  // so a piece must not outlive either.
  std::string_view text;
  const FontId* font;
  std::optional<Color> color;
  bool line_end;  // a line feed follows
};

template <class Visit>
void for_each_piece(const RichText& rt, const FontId& font, Visit&& visit) {
  for (const TextSection& s : rt.sections) {
    std::string_view rest = s.text;
    // "a\nb" gives "a" with `line_end` set, then "b" without; "a\n" gives "a", then an empty
    // piece, so a closing line feed opens one more line.
    for (;;) {
      const auto nl = rest.find('\n');
      const FontId* f = s.font ? &*s.font : &font;
      visit(Piece{rest.substr(0, nl), f, s.color, nl != std::string_view::npos});
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
}

// Walks the lines: `place` gets each piece with its top-left corner.
template <class Place>
Vec2 lay_out(Context& ctx, const RichText& rt, const FontId& font, Place&& place) {
  // Two passes: a line's height is known only once all its pieces are measured.
  std::vector<std::pair<Piece, Vec2>> pieces;
  for_each_piece(rt, font,
                 [&](const Piece& p) { pieces.emplace_back(p, measure(ctx, p.text, *p.font)); });
  const float empty_line = measure(ctx, " ", font).y;
  Vec2 size;
  float y = 0;
  std::size_t first = 0;
  while (first < pieces.size()) {
    std::size_t last = first;
    while (last < pieces.size() && !pieces[last].first.line_end) ++last;
    // The last line has no line feed to stop at, so the search runs off the end and steps back to
    // the last piece.
    if (last == pieces.size()) --last;
    float height = 0, x = 0;
    for (std::size_t i = first; i <= last; ++i) height = std::max(height, pieces[i].second.y);
    if (height == 0) height = empty_line;
    // With pieces 20 and 14 high the line is 20 high: the first is placed at y, the second at y +
    // 6.
    for (std::size_t i = first; i <= last; ++i) {
      // Pieces of a line share its bottom, so a smaller font sits on the larger one's base.
      place(pieces[i].first, Vec2{x, y + height - pieces[i].second.y});
      x += pieces[i].second.x;
    }
    size.x = std::max(size.x, x);
    y += height;
    first = last + 1;
  }
  size.y = y;
  return size;
}

}  // namespace

// Empty text adds no section, so the result equals a default-made rich text.
RichText::RichText(std::string text) {
  if (!text.empty()) sections.push_back(TextSection{std::move(text), std::nullopt, std::nullopt});
}

RichText& RichText::append(std::string text, std::optional<Color> color,
                           std::optional<FontId> font) {
  if (!text.empty()) sections.push_back(TextSection{std::move(text), color, std::move(font)});
  return *this;
}

RichText& RichText::append(const RichText& more) {
  sections.insert(sections.end(), more.sections.begin(), more.sections.end());
  return *this;
}

std::string RichText::text() const {
  std::string out;
  for (const TextSection& s : sections) out += s.text;
  return out;
}

// `sections` is open to callers and may hold empty texts, so the texts are checked, not the number
// of sections.
bool RichText::empty() const {
  return std::all_of(sections.begin(), sections.end(),
                     [](const TextSection& s) { return s.text.empty(); });
}

Vec2 rich_text_size(Context& ctx, const RichText& text, const FontId& font) {
  if (text.empty()) return {};
  return lay_out(ctx, text, font, [](const Piece&, Vec2) {});
}

ScreenRect paint_rich_text(const Painter& painter, Vec2 pos, const RichText& text,
                           const FontId& font, Color color) {
  if (text.empty()) return ScreenRect::from_min_size(pos, {});
  const Vec2 size = lay_out(painter.context(), text, font, [&](const Piece& p, Vec2 at) {
    if (!p.text.empty())
      painter.text(pos + at, Align2::left_top(), p.text, *p.font, p.color.value_or(color));
  });
  return ScreenRect::from_min_size(pos, size);
}

void rich_text_label(Context& ctx, const RichText& text, Color color) {
  const FontId font = ctx.style().text_style(TextStyle::Body);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Read before `ItemSize` moves the cursor on; afterwards it would no longer be this label's
  // corner.
  const Vec2 pos{window->DC.CursorPos.x, window->DC.CursorPos.y};
  const Vec2 size = rich_text_size(ctx, text, font);
  ImGui::ItemSize(ImVec2(size.x, size.y));
  paint_rich_text(Painter::current(ctx), pos, text, font, color);
}

ElidedText elide_to_width(Context& ctx, std::string_view text, const FontId& font,
                          float max_width) {
  const float limit = std::max(max_width, 1.0f);
  const auto nl = text.find('\n');
  const std::string_view row = text.substr(0, nl);
  // A line feed forces the cut even if the first row fits: "ab\ncd" becomes "ab…".
  if (nl == std::string_view::npos && measure(ctx, row, font).x <= limit)
    return {std::string(text), false};
  // The longest start of the row (whole characters) that still fits with the mark after it;
  // the width grows with the length, so a binary search over character ends finds it.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < row.size();) {
    // At least one byte per step, or a length of 0 would keep the loop here for good.
    i += std::max<std::size_t>(core::utf8_sequence_length(row, i), 1);
    ends.push_back(i);
  }
  auto fits = [&](std::size_t end) {
    std::string candidate(row.substr(0, end));
    candidate += ellipsis;
    return measure(ctx, candidate, font).x <= limit;
  };
  // With five one-byte characters of which three fit: mid 2 fits, lo = 3; mid 4 does not, hi = 4;
  // mid 3 does not, hi = 3. Then `keep` is ends[2] = 3 bytes.
  std::size_t lo = 0, hi = ends.size();  // ends[0, lo) fit; ends[hi, …) do not
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (fits(ends[mid])) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // When not even one character fits, the mark stands alone, even if wider than the limit.
  const std::size_t keep = lo == 0 ? 0 : ends[lo - 1];
  std::string out(row.substr(0, keep));
  out += ellipsis;
  return {std::move(out), true};
}

float text_width(Context& ctx, std::string_view text, const FontId& font) {
  return measure(ctx, text, font).x;
}

std::vector<std::string> wrap_words(Context& ctx, std::string_view text, const FontId& font,
                                    float max_width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    // An empty line takes any word, so a word that is too wide never leaves an empty line before
    // it.
    if (!line.empty() && text_width(ctx, longer, font) > max_width) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = std::move(longer);
    }
    // Skips one space only: a second one gives an empty word, which keeps double spaces inside a
    // line.
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kinu::ui
