// Through a wide-character file source: no conversion of the name to UTF-8 on the way.

#include <cerrno>

#include "common/native_path.h"
#include "import/report/zip_file.h"

namespace halvoris {

zip_t* openZipFile(const std::string& path, int flags, int& error, std::uint64_t start) {
  error = ZIP_ER_OK;
  const std::wstring wide = pathFromNative(path).wstring();
  zip_error_t e;
  zip_error_init(&e);
  zip_t* za = nullptr;
  if (zip_source_t* src = zip_source_win32w_create(wide.c_str(), start, -1, &e)) {
    za = zip_open_from_source(src, flags, &e);
    if (!za) zip_source_free(src);
  }
  if (!za) error = zip_error_code_zip(&e);
  zip_error_fini(&e);
  return za;
}

// A name takes at most 255 UTF-16 units, a path without the long-path prefix fewer than MAX_PATH
// (260); the C library then reports no ENAMETOOLONG of its own.
bool nameTooLong(const std::filesystem::path& target, int error) {
  return error == ENAMETOOLONG || target.filename().native().size() > 255 || target.native().size() >= 260;
}

}  // namespace halvoris
