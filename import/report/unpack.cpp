#include "import/report/unpack.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "common/file_attributes.h"
#include "common/file_time.h"
#include "common/folders.h"
#include "common/native_path.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "import/report/report_archive.h"
#include "import/report/zip_file.h"

namespace fs = std::filesystem;

namespace halvoris {

namespace {

constexpr std::size_t kBlockSize = 16000;  // the window repaints between blocks of this size at most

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

// Every entry is cut at its stated size, so the stated sizes must fit into the free space. All
// before anything is written.
void checkFreeSpace(const ReportArchive& archive, const std::string& folder, const UnpackLimits& limits) {
  std::uint64_t total = 0;
  for (const CentralRecord& r : archive.records()) {
    const std::uint64_t bytes = blocksOf(r.size);
    total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
  }
  std::optional<std::uint64_t> free = freeSpaceAt(folder);
  if (limits.freeSpace) free = std::min(free.value_or(*limits.freeSpace), *limits.freeSpace);
  if (free && total > usableSpace(*free))
    failUnpack(UnpackError::TooLarge, std::to_string(archive.count()) + " 个条目解压后共 " + megabytes(total) +
                                          "，工作目录所在磁盘只有 " + megabytes(*free) + " 可用");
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
  Extractor(const ReportArchive& archive, std::string folder, const std::function<void()>& letMessagesThrough)
      : archive_(archive), folder_(std::move(folder)), letMessagesThrough_(letMessagesThrough), buffer_(kBlockSize) {}

  void extract(zip_uint64_t index) {
    const std::optional<ArchiveEntry> entry = archive_.entry(index);
    if (!entry) return;  // folder entries and the like: nothing to write
    EntryStream stream = archive_.open(*entry);

    const std::string& name = entry->bareName;
    const fs::path target = entryPath(folder_, name);
    replaceOtherCase(name);
    std::ofstream out = createReplacing(target);
    if (!out) {
      const int error = errno;
      if (nameTooLong(target, error)) failUnpack(UnpackError::NameTooLong, name);
      throw UnpackFailure{UnpackError::CannotWrite, name, error};
    }

    // The system's error is taken at once, before anything else can change errno.
    auto writeFailed = [&] { return UnpackFailure{UnpackError::CannotWrite, entry->name, errno}; };
    try {
      while (const std::size_t n = stream.read(buffer_.data(), buffer_.size())) {
        errno = 0;
        out.write(buffer_.data(), static_cast<std::streamsize>(n));
        if (!out) throw writeFailed();
        if (letMessagesThrough_) letMessagesThrough_();
      }
      errno = 0;
      out.close();
      if (!out) throw writeFailed();
      stream.close();
    } catch (const UnpackFailure&) {
      // A file cut short by a failure is not left behind.
      out.close();
      std::error_code ec;
      fs::remove(target, ec);
      throw;
    }

    applyStoredTimeAndAttributes(archive_.handle(), index, archive_.records().at(index), target);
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

  const ReportArchive& archive_;
  std::string folder_;
  const std::function<void()>& letMessagesThrough_;
  std::vector<char> buffer_;
  std::map<std::string, std::string> written_;
};

void extractReport(const std::string& reportPath, const std::string& folder,
                   const std::function<void()>& letMessagesThrough, const UnpackLimits& limits) {
  const ReportArchive archive(reportPath);
  checkFreeSpace(archive, folder, limits);
  Extractor extractor(archive, folder, letMessagesThrough);
  for (std::size_t i = 0; i < archive.count(); ++i) extractor.extract(i);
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
  std::string folder;
  try {
    folder = workFolderFor(appDir);
    ClearFolder(folder);
    std::error_code ec;
    fs::create_directories(pathFromNative(folder), ec);  // a failure shows up when the entries are written
    extractReport(reportPath, folder + kPathSeparator, letMessagesThrough, limits);
    outcome.folder = folder + kPathSeparator;
    return outcome;
  } catch (const UnpackFailure& f) {
    outcome.error = f.error;
    outcome.detail = f.detail;
    outcome.systemError = f.systemError;
  } catch (const std::exception& e) {
    outcome.error = UnpackError::Other;
    outcome.detail = e.what();
  } catch (...) {
    outcome.error = UnpackError::Other;
  }
  // What was unpacked before the failure is no use to anyone: the next run starts clean.
  try {
    if (!folder.empty()) ClearFolder(folder);
  } catch (...) {
  }
  return outcome;
}

std::string UnpackReportFile(const std::string& appDir, const std::string& reportPath,
                             const std::function<void()>& letMessagesThrough) {
  return UnpackReport(appDir, reportPath, letMessagesThrough).folder;
}

}  // namespace halvoris
