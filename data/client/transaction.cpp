/*
 * Drives one client-library transaction through its handle, which is nonzero while the transaction
 * is active. start() fills the handle, the retaining calls keep it, and commit() and rollback()
 * clear it after closing the transaction's cursors. Engine errors are thrown through check(),
 * except in the destructor, which ignores the status.
 */
#include "data/client/transaction.h"

#include <string>

#include "data/client/database.h"
#include "data/client/status.h"

namespace halvoris::db {

Transaction::Transaction(Database& db) : db_(&db) { db_->add(this); }

Transaction::~Transaction() {
  if (!db_) return;
  if (active()) {
    ISC_STATUS_ARRAY st;
    lib().isc_rollback_transaction(st, &handle_);
    handle_ = 0;
  }
  db_->remove(this);
}

const ClientLibrary& Transaction::lib() const { return db_->library(); }

// Tests db_ first because lib(), which the callers use next, dereferences it.
void Transaction::requireActive(const char* what) const {
  if (!db_) throw DatabaseError("the transaction's database no longer exists", 0, 0, "");
  if (!active()) throw DatabaseError(std::string("cannot ") + what + ": the transaction is not active", 0, 0, "");
}

void Transaction::start() {
  if (!db_) throw DatabaseError("the transaction's database no longer exists", 0, 0, "");
  db_->requireConnected();
  if (active()) return;
  // The transaction's whole parameter block: read committed, record version, no wait.
  static const char kTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
  ISC_STATUS_ARRAY st;
  lib().isc_start_transaction(st, &handle_, 1, db_->handle(), static_cast<int>(sizeof kTpb), kTpb);
  check(lib(), st);
  rollbackRefused_ = false;
}

void Transaction::commitRetaining() {
  requireActive("commit");
  ISC_STATUS_ARRAY st;
  lib().isc_commit_retaining(st, &handle_);
  check(lib(), st);
}

void Transaction::rollbackRetaining() {
  requireActive("roll back");
  ISC_STATUS_ARRAY st;
  // Set before check() throws, so the refusal is remembered; the next start() that succeeds clears
  // it.
  if (lib().isc_rollback_retaining(st, &handle_) != 0) rollbackRefused_ = true;
  check(lib(), st);
}

void Transaction::commit() {
  requireActive("commit");
  db_->closeCursorsOf(this);
  ISC_STATUS_ARRAY st;
  lib().isc_commit_transaction(st, &handle_);
  check(lib(), st);
  // Reached only when the engine accepted the commit: after a refusal the handle stays, and the
  // transaction still counts as active.
  handle_ = 0;
}

void Transaction::rollback() {
  requireActive("roll back");
  db_->closeCursorsOf(this);
  ISC_STATUS_ARRAY st;
  if (lib().isc_rollback_transaction(st, &handle_) != 0) rollbackRefused_ = true;
  check(lib(), st);
  handle_ = 0;
}

}  // namespace halvoris::db
