#ifndef _WIN32

#include "import/report/zip_file.h"

namespace halvoris {

zip_t* openZipFile(const std::string& path, int flags, int& error) {
  error = ZIP_ER_OK;
  return zip_open(path.c_str(), flags, &error);
}

}  // namespace halvoris

#endif
