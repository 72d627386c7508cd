#include "import/purge.h"

#include "data/client/database_error.h"
#include "data/engine_detail.h"

namespace halvoris {

std::optional<PurgeFailure> PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last) {
  if (first < last) return std::nullopt;
  int n = first;
  try {
    for (; n >= last; --n) {
      IBQTest.close();
      IBQTest.prepare("delete from " + std::string(tableName(kind, n)));
      IBQTest.execute();
    }
    return std::nullopt;
  } catch (const db::DatabaseError& e) {
    return PurgeFailure{std::string(tableName(kind, n)), e.what(), e.sqlCode(), e.engineCode(), isLockConflict(e)};
  } catch (const std::exception& e) {
    return PurgeFailure{std::string(tableName(kind, n)), e.what()};
  }
}

}  // namespace halvoris
