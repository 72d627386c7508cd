#include "import/report/report_archive.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "common/native_path.h"
#include "common/text.h"
#include "import/report/entry_name.h"
#include "import/report/zip_file.h"

namespace fs = std::filesystem;

namespace halvoris {

void failUnpack(UnpackError error, std::string detail) { throw UnpackFailure{error, std::move(detail)}; }

namespace {

std::string libzipText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// libzip's refusal of an archive in our terms.
[[noreturn]] void failOpen(int error) {
  switch (error) {
    case ZIP_ER_NOZIP:
#ifdef ZIP_ER_TRUNCATED_ZIP
    case ZIP_ER_TRUNCATED_ZIP:
#endif
      failUnpack(UnpackError::NotZip, libzipText(error));
    case ZIP_ER_INCONS:
      failUnpack(UnpackError::Damaged, libzipText(error));
    case ZIP_ER_MULTIDISK:
      failUnpack(UnpackError::MultiVolume, libzipText(error));
    case ZIP_ER_MEMORY:
      throw std::bad_alloc();
    default:
      failUnpack(UnpackError::CannotOpen, libzipText(error));
  }
}

bool isDataError(int code) {
  switch (code) {
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_INCONS:
#ifdef ZIP_ER_DATA_LENGTH
    case ZIP_ER_DATA_LENGTH:
#endif
      return true;
    default:
      return false;
  }
}

// The file itself: there, readable, not the first volume of a split archive. False for a
// zero-byte file, an empty archive.
bool checkFile(const std::string& path) {
  const fs::path report = pathFromNative(path);
  std::error_code ec;
  if (!fs::is_regular_file(report, ec)) failUnpack(UnpackError::CannotOpen, utf8FromNative(path));
  const std::uintmax_t size = fs::file_size(report, ec);
  if (ec) failUnpack(UnpackError::CannotOpen, utf8FromNative(path));
  if (size == 0) return false;

  std::ifstream in(report, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, sizeof magic) && size >= sizeof magic) failUnpack(UnpackError::CannotOpen, utf8FromNative(path));
  // The first volume of a split archive starts with the spanning marker. "PK00" instead marks
  // an archive that was to be split and fits one piece: an archive like any other.
  if (size >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == '\x07' && magic[3] == '\x08')
    failUnpack(UnpackError::MultiVolume, utf8FromNative(path));
  return true;
}

}  // namespace

// Our own reading of the layout first, then libzip's, without its consistency check: that refuses
// archives every other reader takes. What it guarded is checked here, and more: no entry's data
// may overlap another's or the central directory.
ReportArchive::ReportArchive(const std::string& path) {
  if (!checkFile(path)) return;
  CentralIndex index = readCentralIndex(path);
  int error = ZIP_ER_OK;
  if (index.problem == CentralIndex::Problem::MultiVolume) failUnpack(UnpackError::MultiVolume);
  if (index.problem != CentralIndex::Problem::None) {
    if (std::unique_ptr<zip_t, Closer> za{openZipFile(path, ZIP_RDONLY, error)})
      failUnpack(UnpackError::Damaged, "no central directory of its own");
    failOpen(error);
  }

  const LayoutFault fault = checkLayout(path, index);
  const auto name = [&](std::size_t i) { return index.records[i].name; };
  switch (fault.kind) {
    case LayoutFault::Kind::None:
      break;
    case LayoutFault::Kind::NoLocalHeader:
      failUnpack(UnpackError::Damaged, name(fault.entry) + ": no local header where its central record points");
    case LayoutFault::Kind::OutsideFile:
      failUnpack(UnpackError::DataOutside, name(fault.entry) + ": data run past the end of the file");
    case LayoutFault::Kind::SamePlace:
      failUnpack(UnpackError::SamePlace, name(fault.entry) + " and " + name(fault.other));
    case LayoutFault::Kind::OverlapsEntry:
      failUnpack(UnpackError::Overlapping, name(fault.entry) + " lies inside the data of " + name(fault.other));
    case LayoutFault::Kind::OverlapsDirectory:
      failUnpack(UnpackError::Overlapping, name(fault.entry) + ": data reach into the central directory");
  }

  archive_.reset(openZipFile(path, ZIP_RDONLY, error, index.start));
  if (!archive_) failOpen(error);
  // libzip must have read the directory we checked: the same entries, sizes and CRCs. (Not the
  // method: for an AES-encrypted entry libzip gives the real one, not the 99 stored.)
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != index.records.size())
    failUnpack(UnpackError::Damaged, "libzip reads another central directory");
  for (std::size_t i = 0; i < index.records.size(); ++i) {
    const CentralRecord& r = index.records[i];
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), i, 0, &st) != 0 || st.size != r.size || st.comp_size != r.compressedSize ||
        st.crc != r.crc)
      failUnpack(UnpackError::Damaged, name(i) + ": libzip reads another central record");
  }
  records_ = std::move(index.records);
}

bool startsAsZipArchive(const std::string& path) {
  std::ifstream in(pathFromNative(path), std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in.gcount() == 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

void ReportArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }
void EntryStream::Closer::operator()(zip_file* file) const { zip_fclose(file); }

std::optional<ArchiveEntry> ReportArchive::entry(std::uint64_t index) const {
  zip_t* za = archive_.get();
  const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
  const char* strict = raw ? zip_get_name(za, index, ZIP_FL_ENC_STRICT) : nullptr;
  if (!raw || !strict) failUnpack(UnpackError::Damaged, "entry " + std::to_string(index));
  const std::string rawName = raw;
  std::optional<std::string> decoded = decodeEntryName(rawName, strict);
  if (!decoded) failUnpack(UnpackError::BadName, cp936ToUtf8(rawName) + " (" + whyNotCp936(rawName) + ")");
  std::string bare = bareName(*decoded);
  if (!isUsableFileName(bare)) return std::nullopt;

  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0) failUnpack(UnpackError::Damaged, *decoded);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    failUnpack(UnpackError::Encrypted, *decoded);
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    failUnpack(UnpackError::UnsupportedMethod, *decoded);
  if (!(st.valid & ZIP_STAT_SIZE)) failUnpack(UnpackError::Damaged, *decoded);
  return ArchiveEntry{index, std::move(*decoded), std::move(bare), st.size};
}

EntryStream ReportArchive::open(const ArchiveEntry& entry) const {
  zip_file_t* file = zip_fopen_index(archive_.get(), entry.index, 0);
  if (!file) {
    const int code = zip_error_code_zip(zip_get_error(archive_.get()));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP) failUnpack(UnpackError::Encrypted, entry.name);
    if (code == ZIP_ER_COMPNOTSUPP) failUnpack(UnpackError::UnsupportedMethod, entry.name);
    failUnpack(UnpackError::ReadError, entry.name + ": " + libzipText(code));
  }
  return EntryStream(file, entry);
}

// Read to the end: libzip checks the CRC only in the read that returns 0. Deflated data are never
// compared with the stated length, so the bytes are counted.
std::size_t EntryStream::read(char* buffer, std::size_t size) {
  const zip_int64_t n = zip_fread(file_.get(), buffer, size);
  if (n < 0) {
    const int code = zip_error_code_zip(zip_file_get_error(file_.get()));
    failUnpack(isDataError(code) ? UnpackError::BadData : UnpackError::ReadError, name_ + ": " + libzipText(code));
  }
  total_ += static_cast<std::uint64_t>(n);
  if (total_ > size_) failUnpack(UnpackError::BadData, name_ + ": longer than stated");
  if (n == 0 && total_ != size_) failUnpack(UnpackError::BadData, name_ + ": shorter than stated");
  return static_cast<std::size_t>(n);
}

void EntryStream::close() {
  if (const int code = zip_fclose(file_.release()); code != 0)
    failUnpack(isDataError(code) ? UnpackError::BadData : UnpackError::ReadError, name_ + ": " + libzipText(code));
}

}  // namespace halvoris
