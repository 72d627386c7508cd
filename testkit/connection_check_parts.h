#pragma once
// What a connection check works on in a test, wired as the window wires it: a registry of the test's own, a
// recording of the boxes shown, the path field, the data module, the form's components and the check itself.

#include "data/connection_check.h"
#include "testkit/firebird_fixture.h"
#include "testkit/memory_path_field.h"
#include "testkit/recording_dialogs.h"
#include "testkit/temp_registry.h"

namespace halvoris::testkit {

struct ConnectionCheckParts {
  TempRegistry registry;
  RecordingDialogs dialogs;
  MemoryPathField edit;
  TDMData dm;
  FormDataComponents form;
  ConnectionCheck check{dm, *(dm.BindDataComponents(form), form.IBQTest), edit, dialogs};
};

// The database file comes first so that it goes last: the data module's connection must close before
// the file is removed.
struct OwnDatabase {
  TempDatabase db;
};

// The parts over an embedded database of the test's own.
struct ConnectionCheckOnDatabase : OwnDatabase, ConnectionCheckParts {};

}  // namespace halvoris::testkit
