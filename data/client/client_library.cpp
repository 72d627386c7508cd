/*
 * Binds the program to the first client library that opens and fills the class's function pointers
 * by name, so that the rest of the layer reaches the engine through them. Construction runs in a
 * fixed order: the engine's environment, the library, the required entry points, the optional
 * ones, then the shutdown callback. shared() keeps one loaded object for the whole process.
 */
#include "data/client/client_library.h"

#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "data/client/embedded_engine.h"
#include "data/client/loader.h"

namespace halvoris::db {

namespace {

// Asked before the library shuts itself down: a shutdown for a signal is declined (non-zero), so
// the attachment stays for the tool's own rollback; any other goes ahead.
int declineSignalShutdown(const int reason, const int /*mask*/, void* /*arg*/) {
  return reason == fb_shutrsn_signal ? 1 : 0;
}

// The text the program has always shown; it names gds32.dll on every platform.
constexpr const char* kNotFound =
    "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality";

}  // namespace

std::vector<std::string> ClientLibrary::defaultCandidates() {
  // An empty variable counts as unset. A forced name is the sole candidate, so when it fails to
  // open there is no fallback to the platform's names.
  if (const char* forced = std::getenv("HALVORIS_FBCLIENT"); forced && *forced) return {forced};
  return clientLibraryNames();
}

ClientLibrary::ClientLibrary(const std::vector<std::string>& candidates) {
  prepareEmbeddedEngine();  // the engine reads its environment when it starts
  for (const auto& name : candidates) {
    handle_ = openLibrary(name);
    if (handle_) {
      loadedName_ = name;
      break;
    }
  }
  // An empty candidate list ends here too, since no handle was ever opened.
  if (!handle_) throw ClientLibraryError(kNotFound);

  // The cast takes its type from the slot, so one lambda serves every signature. A missing
  // required symbol throws out of the constructor, so no object exists with a required pointer
  // null; a missing optional one leaves its slot null.
  auto resolve = [this](auto& slot, const char* name, bool required) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(findSymbol(handle_, name));
    if (!slot && required)
      throw ClientLibraryError("InterBase library " + loadedName_ + " lacks the entry point " + name);
  };
// The member's name is also the string looked up, so a member must be spelled exactly like the
// exported function.
#define HALVORIS_RESOLVE(fn) resolve(fn, #fn, true)
  HALVORIS_RESOLVE(isc_attach_database);
  HALVORIS_RESOLVE(isc_detach_database);
  HALVORIS_RESOLVE(isc_database_info);
  HALVORIS_RESOLVE(isc_start_transaction);
  HALVORIS_RESOLVE(isc_commit_transaction);
  HALVORIS_RESOLVE(isc_rollback_transaction);
  HALVORIS_RESOLVE(isc_commit_retaining);
  HALVORIS_RESOLVE(isc_rollback_retaining);
  HALVORIS_RESOLVE(isc_dsql_allocate_statement);
  HALVORIS_RESOLVE(isc_dsql_prepare);
  HALVORIS_RESOLVE(isc_dsql_describe);
  HALVORIS_RESOLVE(isc_dsql_describe_bind);
  HALVORIS_RESOLVE(isc_dsql_execute);
  HALVORIS_RESOLVE(isc_dsql_execute2);
  HALVORIS_RESOLVE(isc_dsql_execute_immediate);
  HALVORIS_RESOLVE(isc_dsql_fetch);
  HALVORIS_RESOLVE(isc_dsql_free_statement);
  HALVORIS_RESOLVE(isc_dsql_sql_info);
  HALVORIS_RESOLVE(isc_create_blob2);
  HALVORIS_RESOLVE(isc_open_blob2);
  HALVORIS_RESOLVE(isc_get_segment);
  HALVORIS_RESOLVE(isc_put_segment);
  HALVORIS_RESOLVE(isc_close_blob);
  HALVORIS_RESOLVE(isc_cancel_blob);
  HALVORIS_RESOLVE(isc_sqlcode);
  HALVORIS_RESOLVE(isc_vax_integer);
  HALVORIS_RESOLVE(isc_encode_sql_date);
  HALVORIS_RESOLVE(isc_decode_sql_date);
  HALVORIS_RESOLVE(isc_encode_sql_time);
  HALVORIS_RESOLVE(isc_decode_sql_time);
  HALVORIS_RESOLVE(isc_encode_timestamp);
  HALVORIS_RESOLVE(isc_decode_timestamp);
#undef HALVORIS_RESOLVE
  // These may stay null and must be tested before a call, as errorFromStatus and cancelOperation
  // do.
  resolve(fb_interpret, "fb_interpret", false);
  resolve(fb_sqlstate, "fb_sqlstate", false);
  resolve(isc_interprete, "isc_interprete", false);
  resolve(fb_cancel_operation, "fb_cancel_operation", false);
  resolve(fb_shutdown_callback, "fb_shutdown_callback", false);
  if (fb_shutdown_callback) {
    ISC_STATUS_ARRAY st;
    // The flag turns true only when both the return value and the vector's code are zero.
    declinesSignalShutdown_ =
        fb_shutdown_callback(st, declineSignalShutdown, fb_shut_confirmation, nullptr) == 0 && st[1] == 0;
  }
}

std::shared_ptr<ClientLibrary> ClientLibrary::shared() {
  static std::mutex mutex;
  static std::shared_ptr<ClientLibrary> library;
  // Held during construction as well, so threads racing on the first call load the library once.
  std::lock_guard lock(mutex);
  if (!library) library = std::make_shared<ClientLibrary>(defaultCandidates());
  return library;
}

}  // namespace halvoris::db
