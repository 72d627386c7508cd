/*
 * Runs isql-fb as a child process on a script file and hands back its exit status and both output
 * streams. The streams pass through two temporary files beside the script, read once the program
 * has ended and then removed.
 */
#include "testkit/isql.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/native_path.h"
#include "common/text.h"
#include "testkit/platform.h"

namespace halvoris::testkit {

namespace {

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const std::string& path) {
  std::ifstream in(pathFromNative(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(pathFromNative(path), std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing first brings out write errors that would otherwise surface only in the destructor,
  // unseen.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<std::string> IsqlRun::lines() const {
  std::vector<std::string> out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::string t = trimBlanks(line);
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

IsqlRun runIsql(const std::string& scriptFile, const std::string& database) {
  std::vector<std::string> args{"isql-fb", "-q", "-bail", "-i", scriptFile};
  // The database name goes last, after the options. Without one, the script must connect or create
  // a database itself.
  if (!database.empty()) args.insert(args.end(), {"-user", "SYSDBA", "-password", "x", database});

  // Output goes to files rather than pipes: nothing to pump while isql runs.
  const std::string outFile = scriptFile + ".out", errFile = scriptFile + ".err";
  ProgramRun program;
  program.program = "isql-fb";
  program.args.assign(args.begin() + 1, args.end());
  program.output = pathFromNative(outFile);
  program.errors = pathFromNative(errFile);
  IsqlRun run;
  run.exitCode = runProgram(program);
  run.output = readFile(outFile);
  run.errors = readFile(errFile);
  std::error_code ec;
  std::filesystem::remove(program.output, ec);
  std::filesystem::remove(program.errors, ec);
  return run;
}

IsqlRun runIsqlScript(const std::string& scriptFile, const std::string& script, const std::string& database) {
  writeFile(scriptFile, script);
  return runIsql(scriptFile, database);
}

}  // namespace halvoris::testkit
