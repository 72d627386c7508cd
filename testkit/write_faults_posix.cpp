/*
 * Finds the preloaded library's two functions by name at run time, so this code links and runs
 * without that library, and turns a WriteFault into an arm call in this process or into
 * environment variables for a child. The library keeps one set of settings per process: a second
 * ArmedWriteFault replaces the first one's, and the end of either disarms both.
 */
#include <dlfcn.h>

#include <stdexcept>

#include "write_faults.h"

namespace halvoris::testkit {
namespace {

using ArmFn = void (*)(const char*, const char*, int, long long, long long);
using MetFn = long long (*)();

ArmFn armFn() { return reinterpret_cast<ArmFn>(dlsym(RTLD_DEFAULT, "halvoris_write_faults_arm")); }
MetFn metFn() { return reinterpret_cast<MetFn>(dlsym(RTLD_DEFAULT, "halvoris_write_faults_met")); }

}  // namespace

bool writeFaultsAvailable() { return armFn() != nullptr && metFn() != nullptr; }

ArmedWriteFault::ArmedWriteFault(const WriteFault& fault) {
  // Must precede the arm call, since armFn() is null without the preload.
  if (!writeFaultsAvailable()) throw std::logic_error("the write-fault library is not preloaded");
  if (fault.path.empty() && fault.name.empty()) throw std::logic_error("a write fault needs a path or a name");
  if (!fault.report.empty()) throw std::logic_error("a fault armed in this process tells met(), not a report");
  armFn()(fault.path.empty() ? nullptr : fault.path.c_str(), fault.name.empty() ? nullptr : fault.name.c_str(),
          fault.error, fault.after, fault.times);
}

// Runs only if the constructor did not throw, so armFn() was found then. Two nulls leave nothing
// to match.
ArmedWriteFault::~ArmedWriteFault() { armFn()(nullptr, nullptr, 0, 0, 0); }

long long ArmedWriteFault::met() const { return metFn()(); }

std::string writeFaultsLibrary() {
#ifdef HALVORIS_WRITE_FAULTS_LIBRARY
  return HALVORIS_WRITE_FAULTS_LIBRARY;
#else
  return {};
#endif
}

EnvVars writeFaultEnv(const WriteFault& fault) {
  if (writeFaultsLibrary().empty()) throw std::logic_error("no write-fault library in this build");
  // The errno travels as a number, which errorNamed() reads with atoi; an empty path or name
  // counts as unset.
  EnvVars env{{"LD_PRELOAD", writeFaultsLibrary()},
              {"HALVORIS_FAULT_PATH", fault.path},
              {"HALVORIS_FAULT_NAME", fault.name},
              {"HALVORIS_FAULT_ERRNO", std::to_string(fault.error)},
              {"HALVORIS_FAULT_AFTER", std::to_string(fault.after)},
              {"HALVORIS_FAULT_TIMES", std::to_string(fault.times)}};
  if (!fault.report.empty()) env.push_back({"HALVORIS_FAULT_REPORT", fault.report});
  return env;
}

}  // namespace halvoris::testkit
