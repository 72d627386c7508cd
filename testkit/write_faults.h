#pragma once
// Writes that fail as a full or failing disk does, from inside the test's own process (where the
// embedded database engine writes too) or in a child process. Both need the preloaded library of
// write_faults.cpp: a test target gets it with halvoris_write_fault_tests() in CMake; where it cannot
// be had (Windows), available() is false and writeFaultsLibrary() empty.

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform.h"

namespace halvoris::testkit {

struct WriteFault {
  std::string path;      // files whose full path begins with this (a folder or a file); empty: any
  std::string name;      // files whose name contains this; empty: any (one of the two must be given)
  int error = ENOSPC;    // the errno the failing calls give
  long long after = 0;   // bytes the matching files may take in all before the fault
  long long times = 0;   // calls that fail before writes pass again; 0: the fault lasts
  std::string report{};  // a child's: a file that gets a line for each call made to fail (reportedFaults)
};

// Whether faults can be armed in this process (the library is preloaded into it).
bool writeFaultsAvailable();

// A fault armed for the life of the object, in this process (met() counts its failures: no report).
class ArmedWriteFault {
 public:
  explicit ArmedWriteFault(const WriteFault& fault);
  ~ArmedWriteFault();
  ArmedWriteFault(const ArmedWriteFault&) = delete;
  ArmedWriteFault& operator=(const ArmedWriteFault&) = delete;
  // How many calls were made to fail so far: a test checks its fault was met.
  long long met() const;
};

// The library's file, for a child's preload; empty where there is none.
std::string writeFaultsLibrary();

// What a child process needs in its environment for the fault (the preload and its settings).
EnvVars writeFaultEnv(const WriteFault& fault);

// The calls a child's fault made to fail, one "<call> <errno> <path>" each, from its report file
// (none when the file is not there): a test checks its fault was met.
inline std::vector<std::string> reportedFaults(const std::string& report) {
  std::vector<std::string> lines;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace halvoris::testkit
