#pragma once
// The InterBase / Firebird client library, loaded at run time like the original program did, so
// that one build reaches gds32.dll on Windows and libfbclient here. Only ibase.h's types and
// constants are used at compile time; every entry point is resolved by name.

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "data/client/database_error.h"

namespace halvoris::db {

// The library cannot be loaded, or lacks an entry point we need.
class ClientLibraryError : public DatabaseError {
 public:
  explicit ClientLibraryError(std::string message) : DatabaseError(std::move(message), 0, 0, "") {}
};

class ClientLibrary {
 public:
  // Loads the first of `candidates` that opens (names or paths, as dlopen/LoadLibrary take them).
  // Throws ClientLibraryError with the program's "not found in the path" text when none does.
  explicit ClientLibrary(const std::vector<std::string>& candidates);
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;
  // The library stays mapped: the engine keeps threads of its own that would outlive an unload.
  ~ClientLibrary() = default;

  // The platform's names; HALVORIS_FBCLIENT, when set, replaces them (tests point it at a file
  // that does not exist).
  static std::vector<std::string> defaultCandidates();
  // The process-wide library, loaded on first use; a failed load is retried on the next call.
  static std::shared_ptr<ClientLibrary> shared();

  const std::string& loadedName() const { return loadedName_; }

  // Entry points, named as in ibase.h. fb_interpret and fb_sqlstate are Firebird's own and may be
  // missing from an InterBase gds32.dll; the error path then falls back to isc_interprete.
  decltype(&::isc_attach_database) isc_attach_database = nullptr;
  decltype(&::isc_detach_database) isc_detach_database = nullptr;
  decltype(&::isc_database_info) isc_database_info = nullptr;
  decltype(&::isc_start_transaction) isc_start_transaction = nullptr;
  decltype(&::isc_commit_transaction) isc_commit_transaction = nullptr;
  decltype(&::isc_rollback_transaction) isc_rollback_transaction = nullptr;
  decltype(&::isc_commit_retaining) isc_commit_retaining = nullptr;
  decltype(&::isc_rollback_retaining) isc_rollback_retaining = nullptr;
  decltype(&::isc_dsql_allocate_statement) isc_dsql_allocate_statement = nullptr;
  decltype(&::isc_dsql_prepare) isc_dsql_prepare = nullptr;
  decltype(&::isc_dsql_describe) isc_dsql_describe = nullptr;
  decltype(&::isc_dsql_describe_bind) isc_dsql_describe_bind = nullptr;
  decltype(&::isc_dsql_execute) isc_dsql_execute = nullptr;
  decltype(&::isc_dsql_execute2) isc_dsql_execute2 = nullptr;
  decltype(&::isc_dsql_execute_immediate) isc_dsql_execute_immediate = nullptr;
  decltype(&::isc_dsql_fetch) isc_dsql_fetch = nullptr;
  decltype(&::isc_dsql_free_statement) isc_dsql_free_statement = nullptr;
  decltype(&::isc_dsql_sql_info) isc_dsql_sql_info = nullptr;
  decltype(&::isc_create_blob2) isc_create_blob2 = nullptr;
  decltype(&::isc_open_blob2) isc_open_blob2 = nullptr;
  decltype(&::isc_get_segment) isc_get_segment = nullptr;
  decltype(&::isc_put_segment) isc_put_segment = nullptr;
  decltype(&::isc_close_blob) isc_close_blob = nullptr;
  decltype(&::isc_cancel_blob) isc_cancel_blob = nullptr;
  decltype(&::isc_sqlcode) isc_sqlcode = nullptr;
  decltype(&::isc_vax_integer) isc_vax_integer = nullptr;
  decltype(&::isc_encode_sql_date) isc_encode_sql_date = nullptr;
  decltype(&::isc_decode_sql_date) isc_decode_sql_date = nullptr;
  decltype(&::isc_encode_sql_time) isc_encode_sql_time = nullptr;
  decltype(&::isc_decode_sql_time) isc_decode_sql_time = nullptr;
  decltype(&::isc_encode_timestamp) isc_encode_timestamp = nullptr;
  decltype(&::isc_decode_timestamp) isc_decode_timestamp = nullptr;
  decltype(&::fb_interpret) fb_interpret = nullptr;
  decltype(&::fb_sqlstate) fb_sqlstate = nullptr;
  // Firebird 2.5 and later; missing from InterBase's gds32.dll, where a stop waits for the
  // statement that runs and is seen between rows.
  decltype(&::fb_cancel_operation) fb_cancel_operation = nullptr;
  decltype(&::fb_shutdown_callback) fb_shutdown_callback = nullptr;
  // Whether the library was told to decline its own shutdown on SIGINT and SIGTERM (the tool
  // handles those signals itself: the attachment must outlive them for the rollback).
  bool declinesSignalShutdown() const { return declinesSignalShutdown_; }
  // Declared by hand: ibase.h marks it deprecated, and it is only the fallback for old libraries.
  ISC_LONG(ISC_EXPORT* isc_interprete)(ISC_SCHAR*, ISC_STATUS**) = nullptr;

 private:
  void* handle_ = nullptr;
  std::string loadedName_;
  bool declinesSignalShutdown_ = false;
};

}  // namespace halvoris::db
