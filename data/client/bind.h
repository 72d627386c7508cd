#pragma once
// Values to parameters and columns to Values (internal to data/client). A typed value is written
// in the column's own binary form; text reaches a non-text column by being parsed here, so no
// value makes a round trip through text on its way to the engine.

#include <ibase.h>

#include <string>
#include <string_view>

#include "common/value.h"
#include "data/client/column_info.h"

namespace halvoris::db {

// The buffers behind one parameter marker.
struct InputSlot {
  ColumnInfo info;  // as the engine described the marker
  alignas(8) unsigned char fixed[8] = {};
  std::string varying;    // length word and bytes of a text value, also of a BLOB sent as text
  std::string blobBytes;  // a BLOB too long to send as text, written at execution
  bool pendingBlob = false;
  short indicator = -1;
};

// Longest value the engine takes as a VARCHAR parameter; a longer BLOB goes through the BLOB calls.
constexpr std::size_t kMaxVarying = kMaxInline;
// Longest text a parameter takes at all (a CHAR(32767)).
constexpr std::size_t kMaxText = 32767;

// Binds `v` to the marker, converted to the marker's column type. `param` names the parameter in
// error messages. A BLOB value up to kMaxVarying bytes travels as text where `blobAsText` (the
// server takes that), else it is written through the BLOB calls at execution. Throws
// DatabaseError (the engine's codes for conversion, overflow, truncation).
void bindValue(InputSlot& slot, XSQLVAR& var, const Value& v, std::string_view param, bool blobAsText = true);
// A BLOB value bound as text, moved to the BLOB calls (for a server that refused it as text);
// false when the slot holds no such value.
bool blobTextToPending(InputSlot& slot, XSQLVAR& var);
void bindNull(InputSlot& slot, XSQLVAR& var);

// The engine's day count starts at 1858-11-17.
ISC_DATE toIscDate(Date d);
Date fromIscDate(ISC_DATE d);

// A value as text: decimal numbers, dates and times in the process-wide formats, TRUE/FALSE,
// the bytes of text; empty for NULL.
std::string valueToText(const Value& v);

}  // namespace halvoris::db
