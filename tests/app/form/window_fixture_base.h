#pragma once
// What every window test stands on, whichever toolkit draws the window: a registry file of the
// test's own, recorded boxes and the data module, made before the window and gone after it.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

#include "common/registry.h"
#include "data/unit_data.h"
#include "testkit/recording_dialogs.h"
#include "testkit/temp_registry.h"

namespace halvoris::test {

// Whether HKCU\SOFTWARE\MORV[\edition] exists in the registry file, without creating anything.
inline bool registryKeyExists(std::string_view edition = {}) {
  RegistryAccessor reg;
  if (!reg.openKey("SOFTWARE", false) || !reg.openKey("MORV", false)) return false;
  return edition.empty() || reg.openKey(edition, false);
}

// A fixture's window, declared after these members, goes before the data module does.
class WindowFixtureBase : public ::testing::Test {
 protected:
  testkit::TempRegistry registry;
  testkit::RecordingDialogs dialogs;
  std::optional<TDMData> dm;
};

}  // namespace halvoris::test

namespace halvoris::testkit {
inline void PrintTo(const Box& b, std::ostream* os) {
  *os << "{\"" << b.text << "\", \"" << b.caption << "\", icon " << static_cast<int>(b.icon)
      << (b.question ? ", question" : "") << "}";
}
}  // namespace halvoris::testkit
