/*
 * Pins down the exact results of small helpers: error sentences, SHA-256 digests, escaped and
 * shortened text, problem lists, affine products and opacity attributes. Expected texts are
 * compared whole, so a change of wording or punctuation in a helper shows up here. The tests share
 * no state, and only the file digest test touches the disk, in a folder it makes and removes.
 */
#include "util/util.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kinu::io {
namespace {

// Two different system codes, access denied and operation not permitted, must end in the same
// sentence with its advice. Format and version errors show their message with nothing put in
// front.
TEST(IoErrorText, EachKindReadsAsItsSentence) {
  struct Case {
    const char* name;
    IoError error;
    const char* text;
  };
  const Case cases[] = {
      {"not found", IoError::io(std::make_error_code(std::errc::no_such_file_or_directory), "gone"),
       "Not found: gone"},
      {"access denied", IoError::io(std::make_error_code(std::errc::permission_denied), "no"),
       "Permission denied: no. Choose a folder you can write to."},
      {"not permitted", IoError::io(std::make_error_code(std::errc::operation_not_permitted), "no"),
       "Permission denied: no. Choose a folder you can write to."},
      {"disk full", IoError::io(std::make_error_code(std::errc::no_space_on_device), "full"),
       "File error: full"},
      {"format", IoError::format("The SVG file is empty."), "The SVG file is empty."},
      {"version", IoError::version("Saved by a newer schema."), "Saved by a newer schema."},
      {"cancelled", IoError::cancelled(), "Cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(io_error_text(c.error), c.text);
  }
}

// No message is given here, so the text comes from the system's description of ENOENT, with its
// number, 2, added.
TEST(IoErrorText, SystemDescriptionCarriesTheCode) {
  const IoError e = IoError::system(std::error_code(ENOENT, std::generic_category()));
  EXPECT_EQ(io_error_text(e), "Not found: No such file or directory (os error 2)");
}

TEST(Sha256, StandardVectorsInLowerCase) {
  EXPECT_EQ(sha256_hex(std::string_view()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The first byte checks that a leading zero is kept: 0x0a gives "0a", not "a". With 30 zero
  // bytes between, the whole is 2 + 60 + 2 = 64 digits.
  Sha256Digest d{};
  d[0] = 0x0a;
  d[31] = 0xff;
  EXPECT_EQ(digest_to_hex(d), "0a" + std::string(60, '0') + "ff");
}

TEST(Sha256, FileDigestMatchesTheBytes) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "kinu_util_test";
  std::filesystem::create_directories(dir);
  const auto empty = dir / "empty.bin";
  const auto big = dir / "big.bin";
  std::ofstream(empty, std::ios::binary).close();
  // Past the 1 MiB buffer, so the digest spans several reads.
  std::string bytes(2'500'000, '\0');
  // Since 31 is odd, the low byte of i * 31 + 7 runs through all 256 values, so zeros and bytes
  // above 0x7F are digested too.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  // The temporary stream is closed at the end of this statement, which flushes the data before the
  // file is digested.
  std::ofstream(big, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  EXPECT_EQ(sha256_file_hex(empty), sha256_hex(std::string_view()));
  EXPECT_EQ(sha256_file_hex(big), sha256_hex(bytes));
  const auto missing = sha256_file_hex(dir / "missing.bin");
  // Stops the test here if a digest came back, so the error below is read only from a failed
  // result.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, IoError::Kind::Io);
  // Comparing with std::errc matches by meaning, so the code may come from the system or the
  // generic category.
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  std::filesystem::remove_all(dir);
}

TEST(EscapeControls, ControlsAndInvisiblesAreSpelledOut) {
  struct Case {
    char32_t ch;
    const char* text;
  };
  const Case cases[] = {
      {0x00, "\\0"},
      {0x09, "\\t"},
      {0x0A, "\\n"},
      {0x0D, "\\r"},
      {0x1B, "\\u{1b}"},
      {0x7F, "\\u{7f}"},
      {0x9F, "\\u{9f}"},
      {0x00AD, "\\u{ad}"},
      {0x202E, "\\u{202e}"},
      {0x2028, "\\u{2028}"},
      {0xFEFF, "\\u{feff}"},
      {0xE007F, "\\u{e007f}"},
      {0x1D173, "\\u{1d173}"},
      {U'a', "a"},
      {U' ', " "},
      {U'\\', "\\"},
      {U'"', "\""},
      {0x00E9, "\u00e9"},
      {0x2030, "\u2030"},
      {0x1F600, "\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.ch));
    EXPECT_EQ(escape_display_char(c.ch), c.text);
  }
}

// Two thirds of max, rounded down, stay in front and the rest at the end; the ellipsis is not
// counted. For max 9 that is 6 and 3 characters, for max 1 it is 0 and 1. Characters are counted
// before escaping, so five line feeds with max 3 keep three whole escapes.
TEST(ShortenMiddle, KeepsHeadAndTailAroundAnEllipsis) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t max;
    std::string shortened;
  };
  // In the last row the literal is split because \xffb would be read as one hex escape, b being a
  // hex digit.
  const Case cases[] = {
      {"fits exactly", "abcdefghij", 10, "abcdefghij"},
      {"one over", "abcdefghij", 9, "abcdef\u2026hij"},
      {"max 0", "abc", 0, "\u2026"},
      {"max 1", "abc", 1, "\u2026c"},
      {"empty", "", 0, ""},
      {"line feed escaped", "a\nb", 10, "a\\nb"},
      {"override escaped", "x\u202Ey", 10, "x\\u{202e}y"},
      {"counts characters", "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026\u00e9"},
      {"escape not cut", "\n\n\n\n\n", 3, "\\n\\n\u2026\\n"},
      {"stray byte kept", std::string("a\xff") + "b", 10, std::string("a\xff") + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shorten_middle(c.text, c.max), c.shortened);
  }
}

TEST(ShortenMiddle, ProjectLimitsKeepTwoThirdsInFront) {
  std::string text;
  for (int i = 0; i < 601; ++i) text += static_cast<char>('a' + i % 26);
  const std::string out = shorten_middle(text, 600);
  // With 601 characters and a limit of 600, the head takes 400 and the tail 200, so only the
  // character at index 400 is lost.
  EXPECT_EQ(out, text.substr(0, 400) + "\u2026" + text.substr(401));
  EXPECT_EQ(shorten_middle(text.substr(0, 600), 600), text.substr(0, 600));
  const std::string names = shorten_middle(text, 120);
  // A limit of 120 splits into 80 and 40.
  EXPECT_EQ(names, text.substr(0, 80) + "\u2026" + text.substr(601 - 40));
}

TEST(ProblemTexts, ShortenedSortedAndHandedOut) {
  const std::string long_text =
      std::string(400, 'a') + "MIDDLE" + std::string(195, 'z');  // 601 characters
  const std::vector<core::LoadProblem> problems = {
      {"broken \n link", true}, {std::string(600, 'b'), false},
      {long_text, false},       {"broken \n link", true},
      {"warn", false},
  };
  const auto shortened = shorten_problem_texts(problems);
  ASSERT_EQ(shortened.size(), problems.size());
  EXPECT_EQ(shortened[0], (core::LoadProblem{"broken \\n link", true}));
  EXPECT_EQ(shortened[1].text, std::string(600, 'b'));
  // The cut drops just the M of MIDDLE, at index 400.
  EXPECT_EQ(shortened[2].text, std::string(400, 'a') + "\u2026" + long_text.substr(401));
  EXPECT_FALSE(shortened[2].blocking);

  // Blocking problems are errors, the others warnings. Equal texts are both kept, in their order.
  EXPECT_EQ(error_problem_texts(shortened),
            (std::vector<std::string>{"broken \\n link", "broken \\n link"}));
  EXPECT_TRUE(error_problem_texts({{"w", false}}).empty());

  ProblemCursor cursor{shortened};
  std::vector<std::string> warnings;
  while (auto w = next_warning(cursor)) warnings.push_back(w->text);
  // The cursor passes over the blocking entries and hands out the warnings in list order; once at
  // the end it goes on returning nothing.
  EXPECT_EQ(warnings, (std::vector<std::string>{shortened[1].text, shortened[2].text, "warn"}));
  EXPECT_FALSE(next_warning(cursor));
  ProblemCursor empty;
  EXPECT_FALSE(next_warning(empty));
}

// The products show the order: shift times scale maps x to 2x + 5, while scale times shift maps it
// to 2(x + 5) = 2x + 10.
TEST(AffineMul, RightFactorAppliesFirst) {
  const core::Affine scale{2, 0, 0, 2, 0, 0};
  const core::Affine shift{1, 0, 0, 1, 5, 0};
  const core::Affine n{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(affine_mul(core::Affine{}, n), n);
  EXPECT_EQ(affine_mul(shift, scale), (core::Affine{2, 0, 0, 2, 5, 0}));
  EXPECT_EQ(affine_mul(scale, shift), (core::Affine{2, 0, 0, 2, 10, 0}));
}

// Full opacity gives an empty string, so the attribute is left out. Otherwise the text starts with
// a blank and can follow a tag's name or another attribute directly. The value is alpha / 255 in
// the fewest digits: 51 gives 0.2.
TEST(SvgOpacityAttr, ShortestFractionOfFull) {
  EXPECT_EQ(svg_opacity_attr("fill-opacity", 255), "");
  EXPECT_EQ(svg_opacity_attr("fill-opacity", 0), " fill-opacity=\"0\"");
  EXPECT_EQ(svg_opacity_attr("stop-opacity", 128), " stop-opacity=\"0.5019607843137255\"");
  EXPECT_EQ(svg_opacity_attr("opacity", 51), " opacity=\"0.2\"");
}

}  // namespace
}  // namespace kinu::io
