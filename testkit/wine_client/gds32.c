/* A stand-in gds32.dll for the Windows tests under Wine: a Winelib DLL whose exports forward the
 * classic ISC API to Debian's 32-bit Linux client library (libfbclient.so.2), so that the Windows
 * programs reach a real Firebird engine, embedded or through a server on 127.0.0.1. A test tool:
 * it is never installed for users.
 *
 * The layouts of the API's handles, status vectors, XSQLDA and ISC_QUAD are the same on both sides;
 * what a Windows client library does itself, the forward does here:
 *  - database names are Windows names in the ANSI code page: they become UTF-8 Unix names, symlinks
 *    resolved (Wine's C: is ".../dosdevices/c:", whose colon the Linux client takes for a host);
 *  - file names in status vectors become Windows names again, so that messages name the file as
 *    the program gave it;
 *  - Windows' struct tm is 36 bytes, glibc's 44: the date calls go through a glibc copy;
 *  - isc_start_transaction is varargs on both sides: rebuilt as isc_start_multiple;
 *  - the engine's texts are formatted in the "C" locale (errno texts in English, as on Windows);
 *  - the engine's variables set by the program (FIREBIRD_LOCK, ...) live in the Windows
 *    environment only: they are copied into the Unix one, translated, when the DLL is loaded. */

#include <ctype.h>
#include <dlfcn.h>
#include <limits.h>
#include <locale.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <windef.h>
/* After windef.h, which they need. */
#include <winbase.h>
#include <winnls.h>

typedef intptr_t ISC_STATUS;
typedef int ISC_LONG;
typedef unsigned int FB_API_HANDLE;
typedef int ISC_DATE;
typedef unsigned int ISC_TIME;
typedef struct {
  ISC_DATE date;
  ISC_TIME time;
} ISC_TIMESTAMP;

/* The Linux side's calling convention (Wine's headers define `cdecl` themselves). */
#define LINUX __attribute__((__cdecl__))

enum {
  arg_end = 0,
  arg_string = 2,
  arg_cstring = 3,
  arg_interpreted = 5,
  arg_sql_state = 19,
  status_length = 20,
};

/* Windows' struct tm: nine ints. */
typedef struct {
  int v[9];
} win_tm;

static void* library;

/* ---- Text and names ------------------------------------------------------------------------- */

/* Per-thread buffers for names handed back in status vectors: they must outlive the call, as the
 * Linux client's own strings do (the caller formats the vector afterwards). */
#define RING_SLOTS 32
#define RING_SIZE 2048
static __thread char ring[RING_SLOTS][RING_SIZE];
static __thread unsigned ring_next;

static char* ring_slot(void) { return ring[ring_next++ % RING_SLOTS]; }

static int is_drive_path(const char* s) { return isalpha((unsigned char)s[0]) && s[1] == ':'; }

static int has_separator(const char* s) { return strchr(s, '\\') || strchr(s, '/'); }

/* A Unix file name (UTF-8) as a Windows one in the ANSI code page; 0 when Wine knows no name. */
static int dos_name(const char* unix_name, char* out, int size) {
  WCHAR* w = wine_get_dos_file_name(unix_name);
  if (!w) return 0;
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, out, size, NULL, NULL);
  HeapFree(GetProcessHeap(), 0, w);
  return n > 0;
}

/* A local Windows name (ANSI) as the Unix name the engine opens, into out. Folders that do not exist
 * are appended to the deepest one that does, so that the engine reports what Windows would. */
static int unix_local_name(const char* dos, char* out, size_t size) {
  WCHAR wide[MAX_PATH * 2], full[MAX_PATH * 2];
  if (!MultiByteToWideChar(CP_ACP, 0, dos, -1, wide, MAX_PATH * 2)) return 0;
  DWORD n = GetFullPathNameW(wide, MAX_PATH * 2, full, NULL);
  if (n == 0 || n >= MAX_PATH * 2) return 0;
  /* full[0..cut) is the part that exists (at least the drive's root), the rest follows it. */
  size_t cut = n;
  for (;;) {
    const WCHAR saved = full[cut];
    full[cut] = 0;
    const int exists = GetFileAttributesW(full) != INVALID_FILE_ATTRIBUTES;
    full[cut] = saved;
    if (exists || cut <= 3) break;
    size_t start = cut; /* of the last component */
    while (start > 0 && full[start - 1] != '\\') --start;
    if (start == 0) break;
    cut = start - 1 < 3 ? 3 : start - 1;
  }
  WCHAR rest[MAX_PATH * 2];
  lstrcpyW(rest, full + cut + (full[cut] == '\\'));
  full[cut] = 0;
  char* unix_name = wine_get_unix_file_name(full);
  if (!unix_name) return 0;
  char resolved[PATH_MAX];
  const char* base = realpath(unix_name, resolved) ? resolved : unix_name;
  int ok = snprintf(out, size, "%s", base) < (int)size;
  HeapFree(GetProcessHeap(), 0, unix_name);
  if (ok && rest[0]) {
    char tail[PATH_MAX];
    for (WCHAR* c = rest; *c; ++c)
      if (*c == '\\') *c = '/';
    if (!WideCharToMultiByte(CP_UTF8, 0, rest, -1, tail, sizeof tail, NULL, NULL)) return 0;
    size_t len = strlen(out);
    const char* sep = len && out[len - 1] == '/' ? "" : "/";
    ok = snprintf(out + len, size - len, "%s%s", sep, tail[0] == '/' ? tail + 1 : tail) < (int)(size - len);
  }
  return ok;
}

/* Whether a host names this machine: only then is the path after it a local one to translate. */
static int local_host(const char* host, size_t len) {
  static const char* const names[] = {"localhost", "127.0.0.1", "[::1]", "::1"};
  size_t end = 0; /* the host ends at "/port" */
  while (end < len && host[end] != '/') ++end;
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (strlen(names[i]) == end && strncasecmp(host, names[i], end) == 0) return 1;
  return 0;
}

/* A database name as the program gives it (ANSI, Windows forms) as libfbclient takes it: drive
 * paths, relative names with a separator and existing bare file names become Unix names, also after
 * a local "host[/port]:"; other hosts, URL forms and aliases stay as they are. */
static void unix_database_name(const char* name, char* out, size_t size) {
  snprintf(out, size, "%s", name);
  if (!name[0] || strstr(name, "://") || (name[0] == '\\' && name[1] == '\\')) return;
  const char* path = name;
  size_t prefix = 0;
  if (!is_drive_path(name)) {
    const char* colon = name[0] == '[' ? strstr(name, "]:") : strchr(name, ':');
    if (colon && name[0] == '[') ++colon;
    if (colon && colon > name + 1) {
      if (!local_host(name, (size_t)(colon - name))) return;
      prefix = (size_t)(colon - name) + 1;
      path = colon + 1;
    } else if (!has_separator(name) && GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
      return; /* an alias, or a file the engine reports missing under the name given */
    }
  }
  if (prefix >= size) return;
  char local[PATH_MAX];
  if (!unix_local_name(path, local, sizeof local)) return;
  snprintf(out + prefix, size - prefix, "%s", local);
}

/* CREATE DATABASE '...' through isc_dsql_execute_immediate: the literal's name, translated. NULL
 * when the statement is no such one; else a malloc'd statement. */
static char* translate_create_database(const char* sql, unsigned short length) {
  size_t len = length ? length : strlen(sql);
  const char* p = sql;
  const char* end = sql + len;
  while (p < end && isspace((unsigned char)*p)) ++p;
  if (end - p < 6 || strncasecmp(p, "create", 6) != 0) return NULL;
  p += 6;
  if (p >= end || !isspace((unsigned char)*p)) return NULL;
  while (p < end && isspace((unsigned char)*p)) ++p;
  if (end - p >= 8 && strncasecmp(p, "database", 8) == 0)
    p += 8;
  else if (end - p >= 6 && strncasecmp(p, "schema", 6) == 0)
    p += 6;
  else
    return NULL;
  while (p < end && isspace((unsigned char)*p)) ++p;
  if (p >= end || (*p != '\'' && *p != '"')) return NULL;
  const char quote = *p;
  const char* literal_start = p;
  char name[PATH_MAX];
  size_t n = 0;
  for (++p; p < end; ++p) {
    if (*p == quote) {
      if (p + 1 < end && p[1] == quote)
        ++p;
      else
        break;
    }
    if (n + 1 >= sizeof name) return NULL;
    name[n++] = *p;
  }
  if (p >= end) return NULL;
  name[n] = 0;
  const char* literal_end = p + 1;
  char unix_name[PATH_MAX];
  unix_database_name(name, unix_name, sizeof unix_name);
  size_t cap = len + 2 * strlen(unix_name) + 4;
  char* out = malloc(cap);
  if (!out) return NULL;
  size_t o = (size_t)(literal_start - sql);
  memcpy(out, sql, o);
  out[o++] = quote;
  for (const char* c = unix_name; *c; ++c) {
    out[o++] = *c;
    if (*c == quote) out[o++] = quote;
  }
  out[o++] = quote;
  memcpy(out + o, literal_end, (size_t)(end - literal_end));
  out[o + (size_t)(end - literal_end)] = 0;
  return out;
}

/* Absolute Unix file names among a status vector's strings become Windows names. */
static void windows_status(ISC_STATUS* status) {
  if (!status) return;
  for (int i = 0; i < status_length - 1 && status[i] != arg_end;) {
    const ISC_STATUS kind = status[i];
    if (kind == arg_cstring && i + 2 < status_length) {
      const char* s = (const char*)status[i + 2];
      size_t len = (size_t)status[i + 1];
      if (s && len && len < PATH_MAX && s[0] == '/') {
        char unix_name[PATH_MAX];
        memcpy(unix_name, s, len);
        unix_name[len] = 0;
        char* slot = ring_slot();
        if (dos_name(unix_name, slot, RING_SIZE)) {
          status[i + 1] = (ISC_STATUS)strlen(slot);
          status[i + 2] = (ISC_STATUS)slot;
        }
      }
      i += 3;
      continue;
    }
    if (kind == arg_string) {
      const char* s = (const char*)status[i + 1];
      char* slot;
      if (s && s[0] == '/' && (slot = ring_slot()) && dos_name(s, slot, RING_SIZE)) status[i + 1] = (ISC_STATUS)slot;
    }
    i += 2;
  }
}

/* The Unix environment takes the engine's variables as the program set them. */
static void copy_environment(void) {
  static const struct {
    const char* name;
    int path;
  } vars[] = {{"FIREBIRD", 1},     {"FIREBIRD_LOCK", 1}, {"FIREBIRD_TMP", 1},
              {"FIREBIRD_MSG", 1}, {"ISC_USER", 0},      {"ISC_PASSWORD", 0}};
  for (size_t i = 0; i < sizeof vars / sizeof vars[0]; ++i) {
    char value[PATH_MAX];
    DWORD n = GetEnvironmentVariableA(vars[i].name, value, sizeof value);
    if (n == 0 || n >= sizeof value) {
      unsetenv(vars[i].name);
      continue;
    }
    char unix_value[PATH_MAX];
    if (vars[i].path && (is_drive_path(value) || value[0] == '\\') &&
        unix_local_name(value, unix_value, sizeof unix_value)) {
      setenv(vars[i].name, unix_value, 1);
    } else if (vars[i].path && value[0] == '/') {
      setenv(vars[i].name, value, 1);
    } else {
      WCHAR wide[PATH_MAX];
      if (MultiByteToWideChar(CP_ACP, 0, value, -1, wide, PATH_MAX) &&
          WideCharToMultiByte(CP_UTF8, 0, wide, -1, unix_value, sizeof unix_value, NULL, NULL))
        setenv(vars[i].name, unix_value, 1);
    }
  }
}

/* ---- The forwards --------------------------------------------------------------------------- */

/* Entry points whose arguments need nothing but the status vector's names:
 * X(name, (parameters), (arguments)). */
#define PLAIN_FORWARDS(X)                                                                                              \
  X(isc_detach_database, (ISC_STATUS * status, FB_API_HANDLE * db), (status, db))                                      \
  X(isc_drop_database, (ISC_STATUS * status, FB_API_HANDLE * db), (status, db))                                        \
  X(isc_database_info, (ISC_STATUS * status, FB_API_HANDLE * db, short n, const char* items, short size, char* buf),   \
    (status, db, n, items, size, buf))                                                                                 \
  X(isc_start_multiple, (ISC_STATUS * status, FB_API_HANDLE * tr, short count, void* teb), (status, tr, count, teb))   \
  X(isc_commit_transaction, (ISC_STATUS * status, FB_API_HANDLE * tr), (status, tr))                                   \
  X(isc_rollback_transaction, (ISC_STATUS * status, FB_API_HANDLE * tr), (status, tr))                                 \
  X(isc_commit_retaining, (ISC_STATUS * status, FB_API_HANDLE * tr), (status, tr))                                     \
  X(isc_rollback_retaining, (ISC_STATUS * status, FB_API_HANDLE * tr), (status, tr))                                   \
  X(isc_prepare_transaction, (ISC_STATUS * status, FB_API_HANDLE * tr), (status, tr))                                  \
  X(isc_transaction_info,                                                                                              \
    (ISC_STATUS * status, FB_API_HANDLE * tr, short n, const char* items, short size, char* buf),                      \
    (status, tr, n, items, size, buf))                                                                                 \
  X(isc_dsql_allocate_statement, (ISC_STATUS * status, FB_API_HANDLE * db, FB_API_HANDLE * stmt), (status, db, stmt))  \
  X(isc_dsql_prepare,                                                                                                  \
    (ISC_STATUS * status, FB_API_HANDLE * tr, FB_API_HANDLE * stmt, unsigned short len, const char* sql,               \
     unsigned short dialect, void* da),                                                                                \
    (status, tr, stmt, len, sql, dialect, da))                                                                         \
  X(isc_dsql_describe, (ISC_STATUS * status, FB_API_HANDLE * stmt, unsigned short v, void* da), (status, stmt, v, da)) \
  X(isc_dsql_describe_bind, (ISC_STATUS * status, FB_API_HANDLE * stmt, unsigned short v, void* da),                   \
    (status, stmt, v, da))                                                                                             \
  X(isc_dsql_execute,                                                                                                  \
    (ISC_STATUS * status, FB_API_HANDLE * tr, FB_API_HANDLE * stmt, unsigned short v, const void* da),                 \
    (status, tr, stmt, v, da))                                                                                         \
  X(isc_dsql_execute2,                                                                                                 \
    (ISC_STATUS * status, FB_API_HANDLE * tr, FB_API_HANDLE * stmt, unsigned short v, const void* in,                  \
     const void* out),                                                                                                 \
    (status, tr, stmt, v, in, out))                                                                                    \
  X(isc_dsql_fetch, (ISC_STATUS * status, FB_API_HANDLE * stmt, unsigned short v, const void* da),                     \
    (status, stmt, v, da))                                                                                             \
  X(isc_dsql_free_statement, (ISC_STATUS * status, FB_API_HANDLE * stmt, unsigned short option),                       \
    (status, stmt, option))                                                                                            \
  X(isc_dsql_set_cursor_name, (ISC_STATUS * status, FB_API_HANDLE * stmt, const char* name, unsigned short t),         \
    (status, stmt, name, t))                                                                                           \
  X(isc_dsql_sql_info, (ISC_STATUS * status, FB_API_HANDLE * stmt, short n, const char* items, short size, char* buf), \
    (status, stmt, n, items, size, buf))                                                                               \
  X(isc_create_blob2,                                                                                                  \
    (ISC_STATUS * status, FB_API_HANDLE * db, FB_API_HANDLE * tr, FB_API_HANDLE * blob, void* id, short bpb_len,       \
     const char* bpb),                                                                                                 \
    (status, db, tr, blob, id, bpb_len, bpb))                                                                          \
  X(isc_open_blob2,                                                                                                    \
    (ISC_STATUS * status, FB_API_HANDLE * db, FB_API_HANDLE * tr, FB_API_HANDLE * blob, void* id,                      \
     unsigned short bpb_len, const unsigned char* bpb),                                                                \
    (status, db, tr, blob, id, bpb_len, bpb))                                                                          \
  X(isc_get_segment, (ISC_STATUS * status, FB_API_HANDLE * blob, unsigned short* got, unsigned short size, char* buf), \
    (status, blob, got, size, buf))                                                                                    \
  X(isc_put_segment, (ISC_STATUS * status, FB_API_HANDLE * blob, unsigned short len, const char* buf),                 \
    (status, blob, len, buf))                                                                                          \
  X(isc_close_blob, (ISC_STATUS * status, FB_API_HANDLE * blob), (status, blob))                                       \
  X(isc_cancel_blob, (ISC_STATUS * status, FB_API_HANDLE * blob), (status, blob))                                      \
  X(isc_blob_info, (ISC_STATUS * status, FB_API_HANDLE * blob, short n, const char* items, short size, char* buf),     \
    (status, blob, n, items, size, buf))                                                                               \
  X(isc_service_detach, (ISC_STATUS * status, FB_API_HANDLE * svc), (status, svc))                                     \
  X(isc_service_query,                                                                                                 \
    (ISC_STATUS * status, FB_API_HANDLE * svc, FB_API_HANDLE * reserved, unsigned short send_len, const char* send,    \
     unsigned short req_len, const char* req, unsigned short size, char* buf),                                         \
    (status, svc, reserved, send_len, send, req_len, req, size, buf))                                                  \
  X(isc_service_start,                                                                                                 \
    (ISC_STATUS * status, FB_API_HANDLE * svc, FB_API_HANDLE * reserved, unsigned short len, const char* spb),         \
    (status, svc, reserved, len, spb))

#define DECLARE_POINTER(name, params, args) static ISC_STATUS(LINUX* p_##name) params;
PLAIN_FORWARDS(DECLARE_POINTER)

#define DEFINE_FORWARD(name, params, args)   \
  ISC_STATUS WINAPI name params {            \
    const ISC_STATUS result = p_##name args; \
    windows_status(status);                  \
    return result;                           \
  }
PLAIN_FORWARDS(DEFINE_FORWARD)

static ISC_STATUS(LINUX* p_isc_attach_database)(ISC_STATUS*, short, const char*, FB_API_HANDLE*, short, const char*);
static ISC_STATUS(LINUX* p_isc_service_attach)(ISC_STATUS*, unsigned short, const char*, FB_API_HANDLE*, unsigned short,
                                               const char*);
static ISC_STATUS(LINUX* p_isc_dsql_execute_immediate)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*, unsigned short,
                                                       const char*, unsigned short, const void*);
static ISC_STATUS(LINUX* p_isc_dsql_exec_immed2)(ISC_STATUS*, FB_API_HANDLE*, FB_API_HANDLE*, unsigned short,
                                                 const char*, unsigned short, const void*, const void*);
static ISC_LONG(LINUX* p_isc_sqlcode)(const ISC_STATUS*);
static ISC_LONG(LINUX* p_isc_vax_integer)(const char*, short);
static void(LINUX* p_fb_sqlstate)(char*, const ISC_STATUS*);
static ISC_LONG(LINUX* p_fb_interpret)(char*, unsigned int, const ISC_STATUS**);
static ISC_LONG(LINUX* p_isc_interprete)(char*, ISC_STATUS**);
static void(LINUX* p_isc_encode_sql_date)(const struct tm*, ISC_DATE*);
static void(LINUX* p_isc_decode_sql_date)(const ISC_DATE*, struct tm*);
static void(LINUX* p_isc_encode_sql_time)(const struct tm*, ISC_TIME*);
static void(LINUX* p_isc_decode_sql_time)(const ISC_TIME*, struct tm*);
static void(LINUX* p_isc_encode_timestamp)(const struct tm*, ISC_TIMESTAMP*);
static void(LINUX* p_isc_decode_timestamp)(const ISC_TIMESTAMP*, struct tm*);

ISC_STATUS WINAPI isc_attach_database(ISC_STATUS* status, short length, const char* name, FB_API_HANDLE* db,
                                      short dpb_length, const char* dpb) {
  char given[PATH_MAX], unix_name[PATH_MAX];
  size_t len = length ? (size_t)length : strlen(name);
  if (len >= sizeof given) len = sizeof given - 1;
  memcpy(given, name, len);
  given[len] = 0;
  unix_database_name(given, unix_name, sizeof unix_name);
  const ISC_STATUS result = p_isc_attach_database(status, 0, unix_name, db, dpb_length, dpb);
  windows_status(status);
  return result;
}

ISC_STATUS WINAPI isc_service_attach(ISC_STATUS* status, unsigned short length, const char* name, FB_API_HANDLE* svc,
                                     unsigned short spb_length, const char* spb) {
  const ISC_STATUS result = p_isc_service_attach(status, length, name, svc, spb_length, spb);
  windows_status(status);
  return result;
}

ISC_STATUS WINAPI isc_dsql_execute_immediate(ISC_STATUS* status, FB_API_HANDLE* db, FB_API_HANDLE* tr,
                                             unsigned short length, const char* sql, unsigned short dialect,
                                             const void* da) {
  char* rewritten = db && *db == 0 ? translate_create_database(sql, length) : NULL;
  const ISC_STATUS result =
      p_isc_dsql_execute_immediate(status, db, tr, rewritten ? 0 : length, rewritten ? rewritten : sql, dialect, da);
  free(rewritten);
  windows_status(status);
  return result;
}

ISC_STATUS WINAPI isc_dsql_exec_immed2(ISC_STATUS* status, FB_API_HANDLE* db, FB_API_HANDLE* tr, unsigned short length,
                                       const char* sql, unsigned short dialect, const void* in, const void* out) {
  char* rewritten = db && *db == 0 ? translate_create_database(sql, length) : NULL;
  const ISC_STATUS result =
      p_isc_dsql_exec_immed2(status, db, tr, rewritten ? 0 : length, rewritten ? rewritten : sql, dialect, in, out);
  free(rewritten);
  windows_status(status);
  return result;
}

/* isc_start_transaction(status, tr, count, db1, tpb_length1, tpb1, ...): varargs on both sides. */
typedef struct {
  FB_API_HANDLE* db;
  int tpb_length;
  const char* tpb;
} teb_entry;

ISC_STATUS CDECL isc_start_transaction(ISC_STATUS* status, FB_API_HANDLE* tr, short count, ...) {
  teb_entry teb[16];
  if (count < 0 || count > 16) count = 16; /* the engine refuses more databases per transaction */
  va_list ap;
  va_start(ap, count);
  for (short i = 0; i < count; ++i) {
    teb[i].db = va_arg(ap, FB_API_HANDLE*);
    teb[i].tpb_length = (short)va_arg(ap, int);
    teb[i].tpb = va_arg(ap, const char*);
  }
  va_end(ap);
  const ISC_STATUS result = p_isc_start_multiple(status, tr, count, teb);
  windows_status(status);
  return result;
}

ISC_LONG WINAPI isc_sqlcode(const ISC_STATUS* status) { return p_isc_sqlcode(status); }

ISC_LONG WINAPI isc_vax_integer(const char* p, short length) { return p_isc_vax_integer(p, length); }

void WINAPI fb_sqlstate(char* state, const ISC_STATUS* status) { p_fb_sqlstate(state, status); }

static locale_t c_locale(void) {
  static locale_t c;
  if (!c) c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}

ISC_LONG WINAPI fb_interpret(char* buffer, unsigned int size, const ISC_STATUS** vector) {
  const locale_t before = uselocale(c_locale());
  const ISC_LONG n = p_fb_interpret(buffer, size, vector);
  uselocale(before);
  return n;
}

ISC_LONG WINAPI isc_interprete(char* buffer, ISC_STATUS** vector) {
  const locale_t before = uselocale(c_locale());
  const ISC_LONG n = p_isc_interprete(buffer, vector);
  uselocale(before);
  return n;
}

static void to_unix_tm(const win_tm* in, struct tm* out) {
  memset(out, 0, sizeof *out);
  out->tm_sec = in->v[0];
  out->tm_min = in->v[1];
  out->tm_hour = in->v[2];
  out->tm_mday = in->v[3];
  out->tm_mon = in->v[4];
  out->tm_year = in->v[5];
  out->tm_wday = in->v[6];
  out->tm_yday = in->v[7];
  out->tm_isdst = in->v[8];
}

static void to_windows_tm(const struct tm* in, win_tm* out) {
  const int v[9] = {in->tm_sec,  in->tm_min,  in->tm_hour, in->tm_mday, in->tm_mon,
                    in->tm_year, in->tm_wday, in->tm_yday, in->tm_isdst};
  memcpy(out->v, v, sizeof v);
}

#define DATE_CALLS(X)   \
  X(sql_date, ISC_DATE) \
  X(sql_time, ISC_TIME) \
  X(timestamp, ISC_TIMESTAMP)

#define DEFINE_DATE_CALLS(suffix, type)                            \
  void WINAPI isc_encode_##suffix(const win_tm* tm, type* value) { \
    struct tm t;                                                   \
    to_unix_tm(tm, &t);                                            \
    p_isc_encode_##suffix(&t, value);                              \
  }                                                                \
  void WINAPI isc_decode_##suffix(const type* value, win_tm* tm) { \
    struct tm t;                                                   \
    memset(&t, 0, sizeof t);                                       \
    p_isc_decode_##suffix(value, &t);                              \
    to_windows_tm(&t, tm);                                         \
  }
DATE_CALLS(DEFINE_DATE_CALLS)

/* For the stand-in's own tests: the name libfbclient is given for a database name. */
int WINAPI halvoris_standin_unix_name(const char* name, char* out, int size) {
  if (size <= 0) return 0;
  unix_database_name(name, out, (size_t)size);
  return (int)strlen(out);
}

/* ---- Loading -------------------------------------------------------------------------------- */

/* Each entry point's name and the slot of its Linux pointer. */
typedef struct {
  const char* name;
  void** slot;
} linux_entry;

#define NAMED(name) \
  { #name, (void**)&p_##name }
#define TABLE_ENTRY(name, params, args) NAMED(name),

static int resolve_all(void) {
  const linux_entry table[] = {
      PLAIN_FORWARDS(TABLE_ENTRY) /* each with its comma */
      NAMED(isc_attach_database),
      NAMED(isc_service_attach),
      NAMED(isc_dsql_execute_immediate),
      NAMED(isc_dsql_exec_immed2),
      NAMED(isc_sqlcode),
      NAMED(isc_vax_integer),
      NAMED(fb_sqlstate),
      NAMED(fb_interpret),
      NAMED(isc_interprete),
      NAMED(isc_encode_sql_date),
      NAMED(isc_decode_sql_date),
      NAMED(isc_encode_sql_time),
      NAMED(isc_decode_sql_time),
      NAMED(isc_encode_timestamp),
      NAMED(isc_decode_timestamp),
  };
  for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
    *table[i].slot = dlsym(library, table[i].name);
    if (!*table[i].slot) {
      fprintf(stderr, "gds32 stand-in: %s lacks %s\n", "libfbclient.so.2", table[i].name);
      return 0;
    }
  }
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  DisableThreadLibraryCalls(instance);
  copy_environment(); /* before the client starts, which reads its environment once */
  library = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "gds32 stand-in: %s\n", dlerror());
    return FALSE;
  }
  return resolve_all();
}
