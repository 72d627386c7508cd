#pragma once
// The status-vector choke point of the client layer (internal to data/client).

#include <ibase.h>

#include "data/client/client_library.h"
#include "data/client/database_error.h"

namespace halvoris::db {

// The error that a failed call left in `status`.
DatabaseError errorFromStatus(const ClientLibrary& lib, const ISC_STATUS* status);

// Whether `status` says the attachment is gone (attachmentLost's codes).
bool lostAttachment(const ISC_STATUS* status);

// Throws errorFromStatus when `status` holds an error; every client call goes through here.
inline void check(const ClientLibrary& lib, const ISC_STATUS* status) {
  if (status[0] == 1 && status[1] != 0) throw errorFromStatus(lib, status);
}

}  // namespace halvoris::db
