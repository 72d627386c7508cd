// The per-user folders follow the XDG variables and fall back to the home folder; a relative
// value is ignored, as those variables' rules say.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "common/user_folders.h"

namespace halvoris::testing {
namespace {

// Sets (or, with nullopt, removes) a variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, FollowXdgVariablesElseTheHomeFolder) {
  struct Case {
    std::optional<std::string> cache, state;
    std::string wantCache, wantState;
  } cases[] = {
      {"/c", "/s", "/c/halvoris/", "/s/halvoris/"},
      {"/c/", "/s//", "/c/halvoris/", "/s/halvoris/"},
      {std::nullopt, std::nullopt, "/home/u/.cache/halvoris/", "/home/u/.local/state/halvoris/"},
      {"", "", "/home/u/.cache/halvoris/", "/home/u/.local/state/halvoris/"},
      {"relative", "x/y", "/home/u/.cache/halvoris/", "/home/u/.local/state/halvoris/"},
      {"/数据/缓存", std::nullopt, "/数据/缓存/halvoris/", "/home/u/.local/state/halvoris/"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    ScopedEnv cache("XDG_CACHE_HOME", c.cache), state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(userCacheFolder(), c.wantCache) << c.cache.value_or("(unset)");
    EXPECT_EQ(userStateFolder(), c.wantState) << c.state.value_or("(unset)");
  }
}

}  // namespace
}  // namespace halvoris::testing
