#include "common/named_mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "common/native_path.h"
#include "testkit/platform.h"

namespace halvoris {
namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::makeTempFolder("halvoris-mutex-");
    testkit::setEnv("XDG_RUNTIME_DIR", dir_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Another process that holds the mutex until it is killed.
  std::unique_ptr<testkit::ChildProcess> startHolder(const char* name) {
    const std::filesystem::path ready = dir_ / "ready";
    std::filesystem::remove(ready);
    testkit::ProgramRun run;
    run.program = testkit::currentProgram().parent_path() / HALVORIS_MUTEX_HOLDER;
    run.args = {name, nativeFromPath(ready)};
    auto holder = std::make_unique<testkit::ChildProcess>(run);
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string answer;
    std::ifstream(ready) >> answer;
    EXPECT_EQ(answer, "y");
    return holder;
  }

  std::filesystem::path dir_;
};

TEST_F(NamedMutexTest, SecondHolderSeesTheFirstUntilItIsKilled) {
  {
    NamedMutex free("MORV_Ovindale");
    EXPECT_FALSE(free.alreadyExisted());
  }
  auto holder = startHolder("MORV_Ovindale");
  {
    NamedMutex m("MORV_Ovindale");
    EXPECT_TRUE(m.valid());
    EXPECT_TRUE(m.alreadyExisted());
    NamedMutex other("MORV_Lorvane");
    EXPECT_FALSE(other.alreadyExisted());
  }
  holder->kill();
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
