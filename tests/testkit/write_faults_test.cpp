// The preloaded write faults, met by the ways the tool and the engine write: std::ofstream (write,
// writev), stdio, and pwrite.
#include "testkit/write_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/platform.h"

namespace fs = std::filesystem;
using halvoris::testkit::ArmedWriteFault;
using halvoris::testkit::WriteFault;

namespace {

// Checks that an armed write fault cuts off file output at its byte budget, whichever call does
// the writing. Each test arms a fault on paths under its own temp folder, writes there, then
// compares the reported error, the bytes on disk or the count of faults met.
class WriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!halvoris::testkit::writeFaultsAvailable()) GTEST_SKIP() << "the write-fault library is not preloaded";
    dir_ = halvoris::testkit::makeTempFolder("write-faults");
  }
  void TearDown() override {
    // TearDown still runs after a skip in SetUp, when dir_ is empty.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(WriteFaults, AStreamStopsAtTheBudgetWithTheChosenError) {
  for (int error : {ENOSPC, EIO}) {
    fs::path file = dir_ / ("f" + std::to_string(error));
    ArmedWriteFault fault({.path = dir_.string(), .name = "", .error = error, .after = 10});
    std::ofstream out(file, std::ios::binary);
    out << std::string(100, 'x');
    // Cleared so that the value seen comes from the flush, and saved before close() can overwrite
    // it.
    errno = 0;
    out.flush();
    int seen = errno;
    out.close();
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(seen, error);
    EXPECT_EQ(read(file), std::string(10, 'x'));
    // Only a lower bound, since the stream library decides how many write calls it makes.
    EXPECT_GE(fault.met(), 1);
  }
}

TEST_F(WriteFaults, APassingFaultLetsLaterWritesThrough) {
  ArmedWriteFault fault({.path = dir_.string(), .name = "", .error = EIO, .after = 0, .times = 2});
  int fd = open((dir_ / "p").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "ab", 2), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(pwrite(fd, "ab", 2, 0), -1);
  // The write and pwrite used up both failures without moving the offset, so "ab" lands at 0.
  EXPECT_EQ(write(fd, "ab", 2), 2);
  EXPECT_EQ(fsync(fd), 0);
  close(fd);
  EXPECT_EQ(fault.met(), 2);
  EXPECT_EQ(read(dir_ / "p"), "ab");
}

TEST_F(WriteFaults, OnlyTheChosenFilesFail) {
  fs::create_directories(dir_ / "in");
  fs::create_directories(dir_ / "out");
  ArmedWriteFault fault({.path = (dir_ / "in").string(), .name = ".fdb", .error = ENOSPC});
  auto put = [](const fs::path& f) {
    FILE* s = fopen(f.c_str(), "wb");
    bool ok = fwrite("data", 1, 4, s) == 4;
    // fclose comes first so the stream is closed even after a short fwrite; buffered bytes may
    // meet the fault only here.
    return fclose(s) == 0 && ok;
  };
  EXPECT_FALSE(put(dir_ / "in" / "db.fdb"));
  EXPECT_TRUE(put(dir_ / "in" / "log.txt"));
  EXPECT_TRUE(put(dir_ / "out" / "db.fdb"));
  EXPECT_EQ(fault.met(), 1);
}

TEST_F(WriteFaults, SyncFailsOnceTheBudgetIsSpent) {
  ArmedWriteFault fault({.path = dir_.string(), .name = "", .error = EIO, .after = 4});
  int fd = open((dir_ / "s").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "ab", 2), 2);
  EXPECT_EQ(fdatasync(fd), 0);
  // Two of the four budgeted bytes remain, so "cd" fits and the call returns a short count, not
  // -1.
  EXPECT_EQ(write(fd, "cdef", 4), 2);
  EXPECT_EQ(fsync(fd), -1);
  EXPECT_EQ(errno, EIO);
  close(fd);
}

}  // namespace
