/*
 * Empties catalogue entries from the highest number down on one reused statement, without
 * committing or rolling back.
 */
#include "common/purge.h"

namespace halvoris {

bool PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last, std::string* error) {
  if (first < last) return true;
  try {
    for (int n = first; n >= last; --n) {
      IBQTest.close();
      IBQTest.prepare("delete from " + std::string(tableName(kind, n)));
      IBQTest.execute();
    }
    return true;
  } catch (const std::exception& e) {
    // Deletes that ran before the failure are not undone here.
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace halvoris
