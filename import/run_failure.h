#pragma once
// Why an import or a restore failed: one closed list, from which the tag that names a failure
// and the first half of its message both come.

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/dialogs.h"

namespace halvoris {

enum class RunFailure {
  Zip,           // the report (or the safety copy) cannot be unpacked or does not hold what it says
  FullCorpCode,  // it belongs to another enterprise (or another kind)
  DatVersion,    // it is of a newer schema generation than the database
  Del,           // the kind's tables could not be emptied
  Insert,        // a table's rows could not be written
  SafetyCopy,    // the rows to be replaced could not be saved
  WorkFolder,    // the unpacked files could not be written into the work folder (the disk's fault, not the report's)
  Unexpected,    // anything else: the step that failed says where
};

// The tag a failure is known by ("Zip Error", ...), the reason a run keeps when it has no other.
std::string_view failureTag(RunFailure failure);

// The first half of the failure message.
std::string_view failurePrefix(RunFailure failure);

// A failure of a run: its place in the list, and the lines of cause shown beside its message.
class ImportFailure : public std::runtime_error {
 public:
  ImportFailure(RunFailure failure, Detail detail, std::string reason = {})
      : std::runtime_error(reason.empty() ? std::string(failureTag(failure)) : reason),
        failure_(failure),
        detail_(std::move(detail)) {}
  RunFailure failure() const { return failure_; }
  const Detail& detail() const { return detail_; }

 private:
  RunFailure failure_;
  Detail detail_;
};

}  // namespace halvoris
