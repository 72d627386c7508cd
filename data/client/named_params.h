#pragma once
// `:NAME` parameter markers, turned into the positional `?` that the client library takes.

#include <string>
#include <string_view>
#include <vector>

namespace halvoris::db {

struct NamedSql {
  std::string sql;                 // the text with every marker replaced by '?'
  std::vector<std::string> names;  // one per '?' in order; empty for a '?' that was written as such
};

// Markers are ':' followed by a name of letters, digits, '_' and '$' (bytes of 0x80 and up count
// as letters, so GBK names pass), or ':' followed by a double-quoted name. Nothing inside string
// literals, quoted identifiers and comments is touched. In an EXECUTE BLOCK only the parameter
// list holds markers: from the block's AS on, :NAME is a variable of the block.
NamedSql parseNamedParameters(std::string_view sql);

}  // namespace halvoris::db
