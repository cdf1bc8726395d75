// The JSON writer: commas where items meet, every string escaped, and misuse caught in
// a build with assertions.

#include "dialogue/json_writer.h"

#include <gtest/gtest.h>

namespace testg::dialogue {
namespace {

TEST(JsonWriter, WritesNestedValuesWithCommasBetweenItems) {
  JsonWriter line;
  line.beginObject();
  line.key("a").integer(-7);
  line.key("b").beginArray().boolean(true).null().real(0.5).beginObject().endObject().endArray();
  line.key("c").real(1.0 / 0.0);
  line.endObject();
  EXPECT_EQ(line.take(), "{\"a\":-7,\"b\":[true,null,0.5,{}],\"c\":null}\n");
}

// No text can end a string early or break the line.
TEST(JsonWriter, EscapesEveryStringAndKey) {
  JsonWriter line;
  line.beginObject();
  line.key("k\"\\").string(std::string_view("q\" b\\ n\n r\r t\t \x01\x1f\x7f \0 \xc3\xa9", 23));
  line.endObject();
  EXPECT_EQ(line.take(),
            "{\"k\\\"\\\\\":\"q\\\" b\\\\ n\\n r\\r t\\t \\u0001\\u001f\\u007f \\u0000 \xc3\xa9\"}\n");
}

TEST(JsonWriter, MisuseStopsABuildWithAssertions) {
  EXPECT_DEBUG_DEATH(JsonWriter().beginObject().endArray(), "");
  EXPECT_DEBUG_DEATH(JsonWriter().beginArray().key("a"), "");
  EXPECT_DEBUG_DEATH(JsonWriter().beginObject().integer(1), "");
  EXPECT_DEBUG_DEATH(static_cast<void>(JsonWriter().beginObject().take()), "");
#ifndef NDEBUG
  // Without assertions, nesting past the limit is not caught: no such line is written.
  EXPECT_DEATH(
      {
        JsonWriter line;
        for (std::size_t i = 0; i <= JsonWriter::kMaxDepth; ++i) line.beginArray();
      },
      "");
#endif
}

}  // namespace
}  // namespace testg::dialogue
