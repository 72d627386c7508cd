#include <stdexcept>

#include "write_faults.h"

// No preloading on Windows: the tests that need injected write faults skip there.
namespace halvoris::testkit {

bool writeFaultsAvailable() { return false; }

ArmedWriteFault::ArmedWriteFault(const WriteFault&) { throw std::logic_error("no write faults on Windows"); }
ArmedWriteFault::~ArmedWriteFault() = default;
long long ArmedWriteFault::met() const { return 0; }

std::string writeFaultsLibrary() { return {}; }

EnvVars writeFaultEnv(const WriteFault&) { throw std::logic_error("no write faults on Windows"); }

}  // namespace halvoris::testkit
