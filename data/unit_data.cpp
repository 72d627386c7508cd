/*
 * Holds the connection and hands it, with its transaction, to the form's statements, taking the
 * login from the environment.
 */
#include "data/unit_data.h"

#include "data/client/login.h"

namespace halvoris {

// IBTransaction is bound from IBDatabase, so IBDatabase must stay declared first.
TDMData::TDMData() : IBDatabase(), IBTransaction(IBDatabase.transaction()) {}

TDMData::~TDMData() {
  try {
    IBDatabase.close();
  } catch (const std::exception&) {
    // Going away: the connection is given up whatever the engine says.
  }
}

void TDMData::open(const std::string& databaseName) { IBDatabase.open(databaseName, db::dbLoginFromEnvironment()); }

void TDMData::CloseDatabase() {
  if (IBDatabase.connected()) IBDatabase.close();
}

void TDMData::BindDataComponents(FormDataComponents& form) {
  for (auto* s : {&form.IBQTest, &form.IBQDB})
    if (!*s) *s = std::make_unique<db::Statement>(IBDatabase, IBTransaction);
}

}  // namespace halvoris
