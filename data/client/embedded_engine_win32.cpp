#include "data/client/embedded_engine.h"

namespace halvoris::db {

// The engine's lock objects live in the logon session's own namespace there.
void prepareEmbeddedEngine() {}

}  // namespace halvoris::db
