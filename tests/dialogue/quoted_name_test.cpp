// Names in messages: quoted as a POSIX shell reads them back, control bytes and bytes
// that are not UTF-8 escaped, UTF-8 text as it is.

#include "dialogue/quoted_name.h"

#include <gtest/gtest.h>

namespace testg::dialogue {
namespace {

TEST(QuotedName, EscapesWhatATerminalWouldActOnAndKeepsText) {
  struct Case {
    std::string_view name;
    const char* shown;
  };
  const Case cases[] = {
      {"", "''"},
      {"cycles.jsonl", "'cycles.jsonl'"},
      {"a b/c d", "'a b/c d'"},
      {"it's", "'it'\\''s'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\033[2J", "''$'\\033''[2J'"},
      {"bell\a", "'bell'$'\\a'"},
      {"\t\r\b\f\v", "''$'\\t\\r\\b\\f\\v'"},
      {std::string_view("nul\0x", 5), "'nul'$'\\000''x'"},
      {"del\x7f", "'del'$'\\177'"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x90", "'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x90'"},
      {"\xc2\x9b"
       "1m",
       "''$'\\302\\233''1m'"},                            // C1 control (CSI)
      {"\xff\xfe", "''$'\\377\\376'"},                    // never UTF-8
      {"\xc3", "''$'\\303'"},                             // a sequence cut short
      {"\xc0\xaf", "''$'\\300\\257'"},                    // overlong
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},           // a surrogate
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quotedName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace testg::dialogue
