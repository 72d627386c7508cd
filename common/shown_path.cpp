/*
 * Copies the char8_t bytes of the path's UTF-8 form into a plain std::string.
 */
#include "common/shown_path.h"

#include "common/native_path.h"

namespace halvoris {

std::string shownPath(const std::string& nativePath) {
  const std::u8string u = pathFromNative(nativePath).u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace halvoris
