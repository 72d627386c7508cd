/*
 * Builds a fresh folder tree for each test, runs an unpacking in it and reads back what landed
 * there. The run is framed by two listings of the tree outside the work folder, which must be
 * equal, file contents included. The written files are read separately as a map from name to
 * bytes, for tests to compare with what they expect. Teardown removes the tree together with the
 * temporary folder around it.
 */
#include "tests/import/report/unpack_fixture.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/native_path.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris::testing {

void UnpackFixture::SetUpTestSuite() {
  // Stored times are local wall-clock times; a zone without daylight saving keeps them unambiguous.
  testkit::useChinaTimeZone();
}

void UnpackFixture::SetUp() {
  // Chinese folder names on the way to the program's folder and the report, as users have them.
  root_ = testkit::makeTempFolder("halvoris-unpack-") / fs::path(u8"导库");
  fs::create_directories(root_ / "app");
  fs::create_directories(root_ / "in");
  // A neighbour of the work folder that must stay as it is.
  testkit::writeBytes(nativeFromPath(root_ / "app" / "halvoris.exe"), "program");
}

void UnpackFixture::TearDown() {
  std::error_code ec;
  // Read-only files or folders left by a test could stop the removal, so the owner's rights are
  // added first.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_.parent_path(), ec);
}

UnpackOutcome UnpackFixture::unpack(const std::string& reportBytes, const std::function<void()>& letMessagesThrough) {
  testkit::writeBytes(reportPath(), reportBytes);
  // Taken after the report is written, so the report itself does not count as a change.
  const std::set<std::string> before = outsideListing();
  UnpackOutcome outcome = UnpackReport(appDir(), reportPath(), letMessagesThrough);
  EXPECT_EQ(outsideListing(), before) << "something changed outside the work folder";
  return outcome;
}

Files UnpackFixture::workFiles() const {
  Files files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pathFromNative(workFolder()), ec))
    if (e.is_regular_file()) {
      const std::u8string name = e.path().filename().u8string();
      files[std::string(name.begin(), name.end())] = readFile(e.path());
    }
  return files;
}

std::set<std::string> UnpackFixture::outsideListing() const {
  std::set<std::string> listing;
  // The work folder's path ends in a separator; parent_path drops it, or the comparison below
  // would never match and the work folder would be listed too.
  const fs::path work = pathFromNative(workFolder()).parent_path();
  for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == work) {
      it.disable_recursion_pending();
      continue;
    }
    const std::u8string name = it->path().u8string();
    std::string line(name.begin(), name.end());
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
