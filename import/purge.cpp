/*
 * Empties a range of catalogue entries from the highest number down: `first` 5 and `last` 3 delete
 * from 5, 4, then 3. Nothing is committed here, so undoing the earlier deletes after a failure is
 * left to the caller.
 */
#include "import/purge.h"

#include "data/client/database_error.h"
#include "data/engine_detail.h"

namespace halvoris {

bool PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last, PurgeFailure* failure) {
  if (first < last) return true;
  // Declared outside the `try` so that the handlers can name the table that failed.
  int n = first;
  try {
    for (; n >= last; --n) {
      IBQTest.close();
      IBQTest.prepare("delete from " + std::string(tableName(kind, n)));
      IBQTest.execute();
    }
    return true;
  } catch (const db::DatabaseError& e) {
    if (failure) *failure = {std::string(tableName(kind, n)), e.what(), e.sqlCode(), e.engineCode(), isLockConflict(e)};
    return false;
  } catch (const std::exception& e) {
    if (failure) *failure = {std::string(tableName(kind, n)), e.what()};
    return false;
  }
}

}  // namespace halvoris
