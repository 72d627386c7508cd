#include "tests/import/report/unpack_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "testkit/report_builder.h"

namespace halvoris::testing {

void UnpackFixture::SetUpTestSuite() {
  // Stored times are local wall-clock times; a zone without daylight saving keeps them unambiguous.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
}

void UnpackFixture::SetUp() {
  static int serial = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  root_ = fs::temp_directory_path() /
          ("halvoris-unpack-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "-" + name);
  fs::remove_all(root_);
  fs::create_directories(root_ / "app");
  fs::create_directories(root_ / "in");
  // A neighbour of the work folder that must stay as it is.
  testkit::writeBytes((root_ / "app" / "halvoris.exe").string(), "program");
}

void UnpackFixture::TearDown() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

UnpackOutcome UnpackFixture::unpack(const std::string& reportBytes, const std::function<void()>& letMessagesThrough) {
  testkit::writeBytes(reportPath(), reportBytes);
  const std::set<std::string> before = outsideListing();
  UnpackOutcome outcome = UnpackReport(appDir(), reportPath(), letMessagesThrough);
  EXPECT_EQ(outsideListing(), before) << "something changed outside the work folder";
  return outcome;
}

std::map<std::string, std::string> UnpackFixture::workFiles() const {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(workFolder(), ec))
    if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

std::set<std::string> UnpackFixture::outsideListing() const {
  std::set<std::string> listing;
  const fs::path work = fs::path(workFolder()).parent_path();
  for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == work) {
      it.disable_recursion_pending();
      continue;
    }
    std::string line = it->path().string();
    if (it->is_regular_file()) line += " " + readFile(it->path());
    listing.insert(line);
  }
  return listing;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace halvoris::testing
