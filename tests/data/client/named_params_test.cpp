/*
 * Checks the rewriting of named markers such as :A into the ? markers the engine takes, with the
 * names returned beside the SQL. Each case goes through parseNamedParameters once, and both the
 * SQL and the name list are compared whole. The position of a name in the list is the position of
 * its ? in the SQL, which is what lets values be bound by name later. Literals, quoted identifiers
 * and comments must come through unchanged, whatever colons they hold.
 */
#include "data/client/named_params.h"

#include <gtest/gtest.h>

namespace halvoris::db {
namespace {

// One input with its expected SQL and names. There is one name for each ? in the expected SQL,
// repeats included: "A = :x or B = :X" gives x and X, in the case they were written in. A ? that
// was already in the input gets an empty name, so later names keep their positions.
struct NamedCase {
  const char* label;
  const char* in;
  const char* sql;
  std::vector<std::string> names;
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.label; }

class NamedParams : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedParams, Rewrites) {
  const NamedCase& c = GetParam();
  const NamedSql out = parseNamedParameters(c.in);
  EXPECT_EQ(out.sql, c.sql) << c.in;
  EXPECT_EQ(out.names, c.names) << c.in;
}

// The execute block case shows where rewriting stops: :A and :B in the parameter list become ?,
// but the same names after the body's "as" are the block's own variables and stay. The quoted "AS"
// in that list must not be taken for the start of the body. The next case has a plain "as" in a
// select, after which :B is still rewritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParams,
    ::testing::Values(
        NamedCase{"insert", "insert into T ( A, B) values (:A, :B)", "insert into T ( A, B) values (?, ?)", {"A", "B"}},
        NamedCase{
            "repeated", "select 1 from T where A = :x or B = :X", "select 1 from T where A = ? or B = ?", {"x", "X"}},
        NamedCase{"string literal",
                  "select ':X', 'it''s :Y' from T where a = :Z",
                  "select ':X', 'it''s :Y' from T where a = ?",
                  {"Z"}},
        NamedCase{"quoted identifier",
                  "select \"a:b\", \"q\"\":c\" from T where c=:c",
                  "select \"a:b\", \"q\"\":c\" from T where c=?",
                  {"c"}},
        NamedCase{"line comment", "select 1 -- :x\nfrom T where y=:y", "select 1 -- :x\nfrom T where y=?", {"y"}},
        NamedCase{
            "block comment", "select /* :x ' */ 1 from T where y=:y", "select /* :x ' */ 1 from T where y=?", {"y"}},
        NamedCase{"quoted name", "insert into T values (:\"Mixed Name\")", "insert into T values (?)", {"Mixed Name"}},
        NamedCase{"name characters", "values (:A_1$b,:GEN2)", "values (?,?)", {"A_1$b", "GEN2"}},
        NamedCase{"gbk name", "values (:\xD6\xD0\xCE\xC4)", "values (?)", {"\xD6\xD0\xCE\xC4"}},
        NamedCase{"bare marker", "values (?, :A)", "values (?, ?)", {"", "A"}},
        NamedCase{"execute block: markers in its parameter list only",
                  "execute block (A int = :A, \"AS\" int = :B) returns (R int) as begin R = :A + :B; suspend; end",
                  "execute block (A int = ?, \"AS\" int = ?) returns (R int) as begin R = :A + :B; suspend; end",
                  {"A", "B"}},
        NamedCase{"a column named like the word is no block's body",
                  "select A as X from T where B = :B",
                  "select A as X from T where B = ?",
                  {"B"}},
        NamedCase{"colon alone", "select a : b, x: from T", "select a : b, x: from T", {}},
        NamedCase{"unterminated literal", "select ':A from T", "select ':A from T", {}},
        NamedCase{"time literal",
                  "select time '10:30:00' from T where t=:t",
                  "select time '10:30:00' from T where t=?",
                  {"t"}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a case name, so "string literal"
      // becomes string_literal. Labels must therefore still differ after the replacement, since
      // duplicate names are refused.
      std::string n = info.param.label;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace halvoris::db
