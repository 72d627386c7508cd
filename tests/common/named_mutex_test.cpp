#include "common/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace halvoris {
namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("halvoris-mutex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A child process that holds the mutex until it is killed.
  pid_t startHolder(const char* name) {
    int pipefd[2];
    EXPECT_EQ(::pipe(pipefd), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      NamedMutex m(name);
      char c = m.alreadyExisted() ? 'n' : 'y';
      (void)!::write(pipefd[1], &c, 1);
      for (;;) ::pause();
    }
    char c = 0;
    EXPECT_EQ(::read(pipefd[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return pid;
  }

  std::filesystem::path dir_;
};

TEST_F(NamedMutexTest, SecondHolderSeesTheFirstUntilItIsKilled) {
  {
    NamedMutex free("MORV_Ovindale");
    EXPECT_FALSE(free.alreadyExisted());
  }
  const pid_t holder = startHolder("MORV_Ovindale");
  {
    NamedMutex m("MORV_Ovindale");
    EXPECT_TRUE(m.valid());
    EXPECT_TRUE(m.alreadyExisted());
    NamedMutex other("MORV_Lorvane");
    EXPECT_FALSE(other.alreadyExisted());
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  NamedMutex after("MORV_Ovindale");
  EXPECT_FALSE(after.alreadyExisted());
}

TEST_F(NamedMutexTest, ClosingFreesTheNameWithinTheProcessToo) {
  auto first = std::make_unique<NamedMutex>("Brennick");
  EXPECT_FALSE(first->alreadyExisted());
  EXPECT_TRUE(NamedMutex("Brennick").alreadyExisted());
  first->release();
  first->close();
  first->close();
  EXPECT_FALSE(NamedMutex("Brennick").alreadyExisted());
}

}  // namespace
}  // namespace halvoris
