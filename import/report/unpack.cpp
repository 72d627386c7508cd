#include "import/report/unpack.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "common/file_attributes.h"
#include "common/file_time.h"
#include "common/folders.h"
#include "common/native_path.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "import/report/central_index.h"
#include "import/report/entry_name.h"
#include "import/report/zip_file.h"

namespace fs = std::filesystem;

namespace halvoris {

namespace {

constexpr std::size_t kBlockSize = 16000;  // the window repaints between blocks of this size at most

struct Failure {
  UnpackError error;
  std::string detail;
};

[[noreturn]] void fail(UnpackError error, std::string detail = {}) { throw Failure{error, std::move(detail)}; }

struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using EntryReader = std::unique_ptr<zip_file_t, EntryCloser>;

std::string libzipText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Report paths are in the platform's file-name encoding; entry names are UTF-8.
fs::path entryPath(const std::string& folder, const std::string& utf8Name) {
  return pathFromNative(folder) / fs::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes >> 20) + ((bytes & 0xFFFFF) != 0)) + " MiB"; }

// What a file of `size` bytes takes on the disk at least: whole blocks.
std::uint64_t blocksOf(std::uint64_t size) {
  constexpr std::uint64_t kBlock = 4096;
  const std::uint64_t blocks = size / kBlock + (size % kBlock != 0);
  return blocks > UINT64_MAX / kBlock ? UINT64_MAX : blocks * kBlock;
}

// Of the free space, what an unpacking may fill: the system and the import need room too.
std::uint64_t usableSpace(std::uint64_t free) {
  const std::uint64_t margin = std::max<std::uint64_t>(std::uint64_t{1} << 20, free / 16);
  return free > margin ? free - margin : 0;
}

// The free space where the work folder is (or its nearest folder that exists).
std::optional<std::uint64_t> freeSpaceAt(const std::string& folder) {
  std::error_code ec;
  for (fs::path p = pathFromNative(folder); !p.empty(); p = p.parent_path()) {
    const fs::space_info info = fs::space(p, ec);
    if (!ec) return info.available;
    if (p == p.parent_path()) break;
  }
  return std::nullopt;
}

// libzip's refusal of an archive in our terms.
[[noreturn]] void failOpen(int error) {
  switch (error) {
    case ZIP_ER_NOZIP:
#ifdef ZIP_ER_TRUNCATED_ZIP
    case ZIP_ER_TRUNCATED_ZIP:
#endif
      fail(UnpackError::NotZip, libzipText(error));
    case ZIP_ER_INCONS:
      fail(UnpackError::Damaged, libzipText(error));
    case ZIP_ER_MULTIDISK:
      fail(UnpackError::MultiVolume, libzipText(error));
    case ZIP_ER_MEMORY:
      throw std::bad_alloc();
    default:
      fail(UnpackError::CannotOpen, libzipText(error));
  }
}

// Our own reading of the layout first, then libzip's, without its consistency check: that refuses
// archives every other reader takes. What it guarded is checked here, and more: no entry's data
// may overlap another's or the central directory, and the stated sizes must fit into the free
// space, since every entry is cut at its stated size. All before anything is written.
Archive openReport(const std::string& path, const CentralIndex& index, const std::string& folder,
                   const UnpackLimits& limits) {
  int error = ZIP_ER_OK;
  if (index.problem == CentralIndex::Problem::MultiVolume) fail(UnpackError::MultiVolume);
  if (index.problem != CentralIndex::Problem::None) {
    if (Archive za{openZipFile(path, ZIP_RDONLY, error)}) fail(UnpackError::Damaged, "no central directory of its own");
    failOpen(error);
  }

  const LayoutFault fault = checkLayout(path, index);
  const auto name = [&](std::size_t i) { return index.records[i].name; };
  switch (fault.kind) {
    case LayoutFault::Kind::None:
      break;
    case LayoutFault::Kind::NoLocalHeader:
      fail(UnpackError::Damaged, name(fault.entry) + ": no local header where its central record points");
    case LayoutFault::Kind::OutsideFile:
      fail(UnpackError::DataOutside, name(fault.entry) + ": data run past the end of the file");
    case LayoutFault::Kind::SamePlace:
      fail(UnpackError::SamePlace, name(fault.entry) + " and " + name(fault.other));
    case LayoutFault::Kind::OverlapsEntry:
      fail(UnpackError::Overlapping, name(fault.entry) + " lies inside the data of " + name(fault.other));
    case LayoutFault::Kind::OverlapsDirectory:
      fail(UnpackError::Overlapping, name(fault.entry) + ": data reach into the central directory");
  }

  Archive za{openZipFile(path, ZIP_RDONLY, error, index.start)};
  if (!za) failOpen(error);
  // libzip must have read the directory we checked: the same entries, sizes and CRCs. (Not the
  // method: for an AES-encrypted entry libzip gives the real one, not the 99 stored.)
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != index.records.size())
    fail(UnpackError::Damaged, "libzip reads another central directory");
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < index.records.size(); ++i) {
    const CentralRecord& r = index.records[i];
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0 || st.size != r.size || st.comp_size != r.compressedSize ||
        st.crc != r.crc)
      fail(UnpackError::Damaged, name(i) + ": libzip reads another central record");
    const std::uint64_t bytes = blocksOf(r.size);
    total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
  }
  std::optional<std::uint64_t> free = freeSpaceAt(folder);
  if (limits.freeSpace) free = std::min(free.value_or(*limits.freeSpace), *limits.freeSpace);
  if (free && total > usableSpace(*free))
    fail(UnpackError::TooLarge, std::to_string(index.records.size()) + " entries state " + megabytes(total) +
                                    ", the work folder has " + megabytes(*free) + " free");
  return za;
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

// An existing file is replaced; when it cannot be created, its read-only attribute is cleared (on
// Windows hidden and system too, which also stop the creation) and creation is tried once more.
std::ofstream createReplacing(const fs::path& target) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::regular) makeReplaceable(target);
    out.clear();
    out.open(target, std::ios::binary | std::ios::trunc);
  }
  return out;
}

// The MS-DOS attribute byte (read-only also from a Unix mode without write bits).
StoredAttributes storedAttributes(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  StoredAttributes a;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return a;
  const zip_uint32_t mode = attributes >> 16;
  a.readOnly = (attributes & 0x01) || (opsys == ZIP_OPSYS_UNIX && mode != 0 && (mode & 0222) == 0);
  a.hidden = attributes & 0x02;
  a.system = attributes & 0x04;
  a.archive = attributes & 0x20;
  return a;
}

// The stored time first, then the attributes: read-only would stop the time on Windows.
// The time comes from our own reading of the central record: libzip's time_t cannot hold the
// later stored times on 32-bit Windows.
void applyStoredTimeAndAttributes(zip_t* za, zip_uint64_t index, const CentralRecord& record, const fs::path& target) {
  setLastWriteTime(target, secondsOfLocalClock(localClockOfDos(record.dosDate, record.dosTime)));
  applyStoredAttributes(target, storedAttributes(za, index));
}

class Extractor {
 public:
  Extractor(zip_t* za, std::vector<CentralRecord> records, std::string folder,
            const std::function<void()>& letMessagesThrough)
      : za_(za),
        records_(std::move(records)),
        folder_(std::move(folder)),
        letMessagesThrough_(letMessagesThrough),
        buffer_(kBlockSize) {}

  void extract(zip_uint64_t index) {
    const char* raw = zip_get_name(za_, index, ZIP_FL_ENC_RAW);
    const char* strict = raw ? zip_get_name(za_, index, ZIP_FL_ENC_STRICT) : nullptr;
    if (!raw || !strict) fail(UnpackError::Damaged, "entry " + std::to_string(index));
    const std::string rawName = raw;
    const std::optional<std::string> decoded = decodeEntryName(rawName, strict);
    if (!decoded) fail(UnpackError::BadName, cp936ToUtf8(rawName) + " (" + whyNotCp936(rawName) + ")");
    const std::string name = bareName(*decoded);
    if (!isUsableFileName(name)) return;  // folder entries and the like: nothing to write

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_, index, 0, &st) != 0) fail(UnpackError::Damaged, *decoded);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      fail(UnpackError::Encrypted, *decoded);
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
      fail(UnpackError::UnsupportedMethod, *decoded);
    if (!(st.valid & ZIP_STAT_SIZE)) fail(UnpackError::Damaged, *decoded);

    EntryReader reader(zip_fopen_index(za_, index, 0));
    if (!reader) {
      const int code = zip_error_code_zip(zip_get_error(za_));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP) fail(UnpackError::Encrypted, *decoded);
      if (code == ZIP_ER_COMPNOTSUPP) fail(UnpackError::UnsupportedMethod, *decoded);
      fail(UnpackError::ReadError, *decoded + ": " + libzipText(code));
    }

    const fs::path target = entryPath(folder_, name);
    replaceOtherCase(name);
    std::ofstream out = createReplacing(target);
    if (!out) {
      const int error = errno;
      if (nameTooLong(target, error)) fail(UnpackError::NameTooLong, name);
      fail(UnpackError::CannotWrite, name + ": " + std::generic_category().message(error));
    }

    // Read to the end: libzip checks the CRC only in the read that returns 0. Deflated data are
    // never compared with the stated length, so the bytes are counted.
    auto discard = [&](UnpackError error, const std::string& why) {
      out.close();
      std::error_code ec;
      fs::remove(target, ec);
      fail(error, *decoded + ": " + why);
    };
    zip_uint64_t total = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(reader.get(), buffer_.data(), buffer_.size());
      if (n < 0) {
        const int code = zip_error_code_zip(zip_file_get_error(reader.get()));
        discard(isDataError(code) ? UnpackError::BadData : UnpackError::ReadError, libzipText(code));
      }
      if (n == 0) break;
      total += static_cast<zip_uint64_t>(n);
      if (total > st.size) discard(UnpackError::BadData, "longer than stated");
      out.write(buffer_.data(), static_cast<std::streamsize>(n));
      if (!out) discard(UnpackError::CannotWrite, "write failed");
      if (letMessagesThrough_) letMessagesThrough_();
    }
    if (total != st.size) discard(UnpackError::BadData, "shorter than stated");
    out.close();
    if (!out) discard(UnpackError::CannotWrite, "write failed");
    if (const int code = zip_fclose(reader.release()); code != 0)
      discard(isDataError(code) ? UnpackError::BadData : UnpackError::ReadError, libzipText(code));

    applyStoredTimeAndAttributes(za_, index, records_.at(index), target);
  }

 private:
  // Names are matched without regard to case, as on Windows: a later "T.CDS" replaces "t.cds".
  void replaceOtherCase(const std::string& name) {
    auto [it, fresh] = written_.try_emplace(asciiUpper(name), name);
    if (fresh || it->second == name) return;
    std::error_code ec;
    fs::remove(entryPath(folder_, it->second), ec);
    it->second = name;
  }

  zip_t* za_;
  std::vector<CentralRecord> records_;
  std::string folder_;
  const std::function<void()>& letMessagesThrough_;
  std::vector<char> buffer_;
  std::map<std::string, std::string> written_;
};

void extractReport(const std::string& reportPath, const std::string& folder,
                   const std::function<void()>& letMessagesThrough, const UnpackLimits& limits) {
  const fs::path report = pathFromNative(reportPath);
  std::error_code ec;
  if (!fs::is_regular_file(report, ec)) fail(UnpackError::CannotOpen, utf8FromNative(reportPath));
  const std::uintmax_t size = fs::file_size(report, ec);
  if (ec) fail(UnpackError::CannotOpen, utf8FromNative(reportPath));
  if (size == 0) return;  // an empty archive

  std::ifstream in(report, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, sizeof magic) && size >= sizeof magic) fail(UnpackError::CannotOpen, utf8FromNative(reportPath));
  in.close();
  // The first volume of a split archive starts with the spanning marker. "PK00" instead marks
  // an archive that was to be split and fits one piece: an archive like any other.
  if (size >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == '\x07' && magic[3] == '\x08')
    fail(UnpackError::MultiVolume, utf8FromNative(reportPath));

  CentralIndex index = readCentralIndex(reportPath);
  Archive za = openReport(reportPath, index, folder, limits);
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  Extractor extractor(za.get(), std::move(index.records), folder, letMessagesThrough);
  for (zip_int64_t i = 0; i < count; ++i) extractor.extract(static_cast<zip_uint64_t>(i));
}

}  // namespace

const char* unpackErrorText(UnpackError error) {
  switch (error) {
    case UnpackError::None:
      return "no error";
    case UnpackError::CannotOpen:
      return "the report file cannot be opened";
    case UnpackError::MultiVolume:
      return "the report file is a volume of a multi-volume archive";
    case UnpackError::NotZip:
      return "not a ZIP file, or cut short";
    case UnpackError::Damaged:
      return "the central directory is damaged";
    case UnpackError::SamePlace:
      return "two entries at the same place";
    case UnpackError::DataOutside:
      return "entry data or local header outside its place";
    case UnpackError::Overlapping:
      return "entries' data overlap each other or the central directory";
    case UnpackError::TooLarge:
      return "the entries' stated sizes exceed the work folder's free space";
    case UnpackError::Encrypted:
      return "an entry is encrypted";
    case UnpackError::UnsupportedMethod:
      return "an entry uses an unsupported compression method";
    case UnpackError::BadData:
      return "an entry's data are damaged (CRC, compressed data or length)";
    case UnpackError::BadName:
      return "an entry's name cannot be decoded";
    case UnpackError::NameTooLong:
      return "an entry's name is too long for the file system";
    case UnpackError::ReadError:
      return "an entry cannot be read";
    case UnpackError::CannotWrite:
      return "a file cannot be written in the work folder";
    case UnpackError::Other:
      return "unexpected failure";
  }
  return "unknown error";
}

UnpackOutcome UnpackReport(const std::string& appDir, const std::string& reportPath,
                           const std::function<void()>& letMessagesThrough, const UnpackLimits& limits) {
  UnpackOutcome outcome;
  try {
    std::string folder = workFolderFor(appDir);
    ClearFolder(folder);
    std::error_code ec;
    fs::create_directories(pathFromNative(folder), ec);  // a failure shows up when the entries are written
    folder += kPathSeparator;
    extractReport(reportPath, folder, letMessagesThrough, limits);
    outcome.folder = std::move(folder);
  } catch (const Failure& f) {
    outcome.error = f.error;
    outcome.detail = f.detail;
  } catch (const std::exception& e) {
    outcome.error = UnpackError::Other;
    outcome.detail = e.what();
  } catch (...) {
    outcome.error = UnpackError::Other;
  }
  return outcome;
}

std::string UnpackReportFile(const std::string& appDir, const std::string& reportPath,
                             const std::function<void()>& letMessagesThrough) {
  return UnpackReport(appDir, reportPath, letMessagesThrough).folder;
}

}  // namespace halvoris
