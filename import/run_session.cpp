/*
 * Binds the session's statements to the data module, which must outlive it.
 */
#include "import/run_session.h"

namespace halvoris {

RunSession::RunSession(TDMData& dm) : dm_(dm) { dm_.BindDataComponents(statements_); }

}  // namespace halvoris
