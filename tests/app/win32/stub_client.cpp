// A stand-in for the client library on a Windows test machine without one: every entry point
// the data module needs exists, and every call fails as a server that cannot be reached does.
#include <ibase.h>

namespace {
// Fixed answers let a program that uses the database client link and then take its error path at
// the first call. The calls that carry a status vector share one helper: the macro below gives
// them a body that hands the vector over, and the helper writes a one-error list and returns the
// same code, so a caller may test either. With a null vector the code still comes back. The
// conversion functions at the end report no error, and just the integer one does real work.
// Nothing is kept between calls, so their order does not matter.
ISC_STATUS unavailable(ISC_STATUS* status) {
  if (status) {
    // Three slots must be writable: the 1 says that an error code follows, and the 0 ends the list
    // for code that walks the vector.
    status[0] = 1;
    status[1] = isc_unavailable;
    status[2] = 0;
  }
  return isc_unavailable;
}
}  // namespace

extern "C" {

// The body refers to status, so a function that uses this must have a parameter of that name. The
// braces belong to the macro, which is why no semicolon follows a use.
#define HALVORIS_FAIL(...) \
  { return unavailable(status); }

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short, const ISC_SCHAR*, isc_db_handle*, short,
                                          const ISC_SCHAR*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_detach_database(ISC_STATUS* status, isc_db_handle*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_database_info(ISC_STATUS* status, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT_VARARG
    isc_start_transaction(ISC_STATUS* status, isc_tr_handle*, short, ...) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_commit_transaction(ISC_STATUS* status, isc_tr_handle*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_commit_retaining(ISC_STATUS* status, isc_tr_handle*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle*, isc_stmt_handle*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle*, unsigned short, const ISC_SCHAR*,
                     unsigned short, XSQLDA*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle*, unsigned short, XSQLDA*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle*, unsigned short, XSQLDA*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_execute(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle*,
                                                                unsigned short, const XSQLDA*, const XSQLDA*)
            HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*, unsigned short, const ISC_SCHAR*,
                               unsigned short, const XSQLDA*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*, unsigned short, const ISC_SCHAR*,
                         unsigned short, const XSQLDA*, const XSQLDA*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle*, unsigned short, const XSQLDA*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle*, unsigned short) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*,
                                                               isc_blob_handle*, ISC_QUAD*, short, const ISC_SCHAR*)
            HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_open_blob2(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*, ISC_USHORT,
                   const ISC_UCHAR*) HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_get_segment(ISC_STATUS* status, isc_blob_handle*, unsigned short*, unsigned short, ISC_SCHAR*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT
    isc_put_segment(ISC_STATUS* status, isc_blob_handle*, unsigned short, const ISC_SCHAR*)
        HALVORIS_FAIL() ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* status, isc_blob_handle*)
            HALVORIS_FAIL() ISC_STATUS ISC_EXPORT isc_cancel_blob(ISC_STATUS* status, isc_blob_handle*)
                HALVORIS_FAIL() ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS*) {
  return -904;
}
ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* p, short n) {
  ISC_LONG v = 0;
  for (short i = 0; i < n; ++i) v |= static_cast<ISC_LONG>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}
void ISC_EXPORT isc_encode_sql_date(const void*, ISC_DATE* d) { *d = 0; }
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE*, void*) {}
void ISC_EXPORT isc_encode_sql_time(const void*, ISC_TIME* t) { *t = 0; }
void ISC_EXPORT isc_decode_sql_time(const ISC_TIME*, void*) {}
void ISC_EXPORT isc_encode_timestamp(const void*, ISC_TIMESTAMP* t) { *t = ISC_TIMESTAMP{}; }
void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP*, void*) {}
}
