// Holds a named mutex until it is killed: another running copy of the tool, for the mutex tests.
//   mutex_holder NAME READY_FILE   (READY_FILE gets "y" once held, "n" if the name was taken)
#include <chrono>
#include <fstream>
#include <thread>

#include "common/named_mutex.h"
#include "common/native_path.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  halvoris::NamedMutex mutex(argv[1]);
  {
    std::ofstream ready(halvoris::pathFromNative(std::string(argv[2]) + ".part"));
    ready << (mutex.valid() && !mutex.alreadyExisted() ? 'y' : 'n');
  }
  std::filesystem::rename(halvoris::pathFromNative(std::string(argv[2]) + ".part"), halvoris::pathFromNative(argv[2]));
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
