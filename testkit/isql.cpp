#include "testkit/isql.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/text.h"

extern char** environ;

namespace halvoris::testkit {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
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
  if (!database.empty()) args.insert(args.end(), {"-user", "SYSDBA", "-password", "x", database});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Output goes to files rather than pipes: nothing to pump while isql runs.
  const std::string outFile = scriptFile + ".out", errFile = scriptFile + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "isql-fb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start isql-fb: ") + std::strerror(rc));

  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  IsqlRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = readFile(outFile);
  run.errors = readFile(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return run;
}

IsqlRun runIsqlScript(const std::string& scriptFile, const std::string& script, const std::string& database) {
  writeFile(scriptFile, script);
  return runIsql(scriptFile, database);
}

}  // namespace halvoris::testkit
