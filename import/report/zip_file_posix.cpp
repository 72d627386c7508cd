/*
 * Opens an archive through libzip: by its path when it begins at byte 0, otherwise through a file
 * source offset to `start`.
 */
#include <cerrno>

#include "import/report/zip_file.h"

namespace halvoris {

zip_t* openZipFile(const std::string& path, int flags, int& error, std::uint64_t start) {
  error = ZIP_ER_OK;
  if (start == 0) return zip_open(path.c_str(), flags, &error);
  zip_error_t e;
  zip_error_init(&e);
  zip_t* za = nullptr;
  if (zip_source_t* src = zip_source_file_create(path.c_str(), start, -1, &e)) {
    za = zip_open_from_source(src, flags, &e);
    // A successful open takes over the source; after a failed one it is still ours to free.
    if (!za) zip_source_free(src);
  }
  if (!za) error = zip_error_code_zip(&e);
  zip_error_fini(&e);
  return za;
}

bool nameTooLong(const std::filesystem::path&, int error) { return error == ENAMETOOLONG; }

}  // namespace halvoris
