// The document reader's quick ways through its text (points and pen samples taken whole,
// lists gathered in a kept buffer, fields looked for where the writer puts them) read what the
// general way reads and fail where it fails.
#include "model_json.hpp"
#include "model_json_helpers.hpp"

#include <gtest/gtest.h>
#include <string>

namespace kinu::core {
namespace {

using namespace json_test;

// The value read from compact text, from the same text with white space, and as a payload
// tree, which never takes the quick way.
template <class T>
void expect_read_as_with_white_space(const char* text) {
  SCOPED_TRACE(text);
  std::string spaced = text;
  spaced.insert(1, " ");
  EXPECT_EQ(from_document<T>(text), from_document<T>(spaced));
  EXPECT_EQ(from_document<T>(text), payload<T>(text));
}

TEST(DocumentReaderCompact, PointsAndSamplesReadAsWithWhiteSpace) {
  for (const char* text : {"[1,2]", "[1.5,-2.25]", "[0,-0.0]", "[1e3,18446744073709551615]",
                           "[-9223372036854775808,7]"}) {
    expect_read_as_with_white_space<Pt>(text);
  }
  for (const char* text :
       {"[1,2,0.5,0,0,3]", "[1017.6544189453125,561.9232177734375,0.12345678,0.0,0.0,16.6667]",
        "[-1,-2,1e-50,3.4028235677973366e38,-0.0,1e300]"}) {
    expect_read_as_with_white_space<PenSample>(text);
  }
  // Forms the quick way leaves to the general one fail as they always have.
  struct Case {
    const char* text;
    const char* result;
  };
  const Case failures[] = {
      {"[1]", "invalid length 1, expected a tuple of size 2 at line 1 column 3"},
      {"[1,2,3]", "invalid length 3, expected 2 elements in sequence at line 1 column 7"},
      {"[1,\"2\"]", "invalid type: string \"2\", expected f64 at line 1 column 6"},
      {"[1,2e999]", "number out of range at line 1 column 8"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(document_failure<Pt>(c.text), c.result);
  }
  EXPECT_EQ(document_failure<PenSample>("[1,2,0.5,0,0]"),
            "invalid length 5, expected a tuple of size 6 at line 1 column 13");
}

TEST(DocumentReaderCompact, FieldsInAnyOrderReadTheSame) {
  const Xform expected{1, 2, 3, 4, 5, 6, 7};
  const char* texts[] = {
      R"({"x":1,"y":2,"sx":3,"sy":4,"rot":5,"skx":6,"sky":7})",
      R"({"sky":7,"skx":6,"rot":5,"sy":4,"sx":3,"y":2,"x":1})",
      R"({"rot":5,"x":1,"sky":7,"y":2,"skx":6,"sx":3,"sy":4})",
      R"({"x":1,"q":[1,{"x":9}],"y":2,"sx":3,"x2":0,"sy":4,"rot":5,"skx":6,"sky":7,"":1})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(from_document<Xform>(text), expected);
  }
  EXPECT_EQ(document_failure<Xform>(R"({"x":1,"y":2,"sx":3,"x":1})"),
            "duplicate field `x` at line 1 column 24");
  EXPECT_EQ(document_failure<Xform>(R"({"y":2,"sy":4,"y":2})"),
            "duplicate field `y` at line 1 column 18");
  EXPECT_EQ(document_failure<Xform>(R"({"sx":3,"sy":4,"rot":5})"),
            "missing field `x` at line 1 column 23");
}

TEST(DocumentReaderCompact, ListsAfterAFailedListHoldOnlyTheirOwnElements) {
  EXPECT_NE(document_failure<Contour>(
                R"({"nodes":[{"id":0,"p":[1,2]},{"id":1,"p":[3,4]},{"id":2,"p":"x"}]})"),
            "ok");
  const Contour contour = from_document<Contour>(R"({"nodes":[{"id":5,"p":[6,7]}],"closed":true})");
  ASSERT_EQ(contour.nodes.size(), 1u);
  EXPECT_EQ(contour.nodes[0].id, 5u);
  EXPECT_EQ(contour.nodes[0].p, (Pt{6, 7}));
  EXPECT_TRUE(contour.closed);
  // A long list, then a short one of the same type.
  std::string many = R"({"nodes":[)";
  for (int i = 0; i < 500; ++i)
    many += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"p":[0,0]})";
  many += "]}";
  EXPECT_EQ(from_document<Contour>(many).nodes.size(), 500u);
  EXPECT_EQ(from_document<Contour>(R"({"nodes":[]})").nodes.size(), 0u);
}

}  // namespace
}  // namespace kinu::core
