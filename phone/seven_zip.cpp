#include "phone/seven_zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/log.h"

namespace phone {

std::atomic<int> SevenZip::s_totalFiles{0};

std::string_view CodeText(SevenZipCode code) {
  switch (code) {
    case SevenZipCode::kOk:
      return "ok";
    case SevenZipCode::kOpenFailed:
      return "cannot open the archive";
    case SevenZipCode::kBadArchive:
      return "damaged archive";
    case SevenZipCode::kUnsafeEntry:
      return "entry outside the target folder";
    case SevenZipCode::kTargetFailed:
      return "cannot prepare the target folder";
    case SevenZipCode::kWriteFailed:
      return "cannot write an entry";
    case SevenZipCode::kTooManyEntries:
      return "too many entries";
  }
  return "unknown archive code";
}

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

int Fail(SevenZipCode code, std::string_view archivePath, std::string_view detail) {
  std::string line = "7z: ";
  line.append(archivePath)
      .append(": ")
      .append(CodeText(code))
      .append(" (")
      .append(detail)
      .append(")");
  engine::Debug::LogError(line);
  return static_cast<int>(code);
}

std::string Quoted(std::string_view name, std::string_view why) {
  std::string out = "\"";
  out.append(name).append("\": ").append(why);
  return out;
}

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "no detail";
}

// Opens a 7z reader on the file; null with *result set when it cannot.
Reader OpenReader(const std::string& path, int* result) {
  Reader r(archive_read_new());
  if (!r || archive_read_support_format_7zip(r.get()) != ARCHIVE_OK ||
      archive_read_support_filter_none(r.get()) != ARCHIVE_OK) {
    *result = Fail(SevenZipCode::kOpenFailed, path, "no reader");
    return nullptr;
  }
  if (archive_read_open_filename(r.get(), path.c_str(), kReadBlock) != ARCHIVE_OK) {
    *result = Fail(SevenZipCode::kOpenFailed, path, ErrorText(r.get()));
    return nullptr;
  }
  return r;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether a path has a ".." component; "/" and "\" both separate.
bool HasDotDot(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) {
      ++end;
    }
    if (path.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool IsRooted(std::string_view path) {
  if (path.empty() || IsSeparator(path.front())) {
    return true;
  }
  // "C:..." names a drive (or a stream on one) wherever it is unpacked.
  return path.size() >= 2 && path[1] == ':';
}

// The reason an entry is refused, or empty when it may be written.
std::string CheckEntry(archive_entry* e) {
  const char* name = archive_entry_pathname(e);
  if (name == nullptr || !SevenZip::IsSafeEntryName(name)) {
    return "unsafe name";
  }
  if (const char* hard = archive_entry_hardlink(e)) {
    return SevenZip::IsSafeEntryName(hard) ? std::string() : "hard link out of the folder";
  }
  switch (archive_entry_filetype(e)) {
    case AE_IFREG:
    case AE_IFDIR:
      return {};
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(e);
      return target != nullptr && SevenZip::IsSafeLinkTarget(target)
                 ? std::string()
                 : "symbolic link out of the folder";
    }
    default:
      return "not a file, folder or link";
  }
}

bool IsFolder(archive_entry* e) {
  return archive_entry_hardlink(e) == nullptr && archive_entry_filetype(e) == AE_IFDIR;
}

// Walks every entry header of the archive: counts the non-folder entries and, when check is set,
// refuses the first unsafe one. Returns 1 or a negative code (logged).
int Scan(const std::string& path, bool check, int* files) {
  *files = 0;
  int result = 0;
  Reader r = OpenReader(path, &result);
  if (!r) {
    return result;
  }
  int entries = 0;
  for (;;) {
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(r.get(), &e);
    if (rc == ARCHIVE_EOF) {
      return static_cast<int>(SevenZipCode::kOk);
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      return Fail(SevenZipCode::kBadArchive, path, ErrorText(r.get()));
    }
    if (++entries > SevenZip::kMaxEntries) {
      return Fail(SevenZipCode::kTooManyEntries, path, std::to_string(entries));
    }
    if (check) {
      const std::string why = CheckEntry(e);
      if (!why.empty()) {
        const char* name = archive_entry_pathname(e);
        return Fail(SevenZipCode::kUnsafeEntry, path, Quoted(name != nullptr ? name : "", why));
      }
    }
    if (!IsFolder(e)) {
      ++*files;
    }
    if (archive_read_data_skip(r.get()) != ARCHIVE_OK) {
      return Fail(SevenZipCode::kBadArchive, path, ErrorText(r.get()));
    }
  }
}

// Copies the current entry's data from the reader to the writer.
int CopyData(archive* r, archive* w, const std::string& path) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int rc = archive_read_data_block(r, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) {
      return static_cast<int>(SevenZipCode::kOk);
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      return Fail(SevenZipCode::kBadArchive, path, ErrorText(r));
    }
    if (archive_write_data_block(w, block, size, offset) < ARCHIVE_OK) {
      return Fail(SevenZipCode::kWriteFailed, path, ErrorText(w));
    }
  }
}

}  // namespace

bool SevenZip::IsSafeEntryName(std::string_view name) {
  // A name made only of separators and "." components names the target itself.
  if (IsRooted(name) || HasDotDot(name)) {
    return false;
  }
  for (char c : name) {
    if (!IsSeparator(c) && c != '.') {
      return true;
    }
  }
  return false;
}

bool SevenZip::IsSafeLinkTarget(std::string_view target) {
  return !IsRooted(target) && !HasDotDot(target);
}

int SevenZip::GetFileInfo(const std::string& archivePath) {
  int files = 0;
  const int result = Scan(archivePath, /*check=*/false, &files);
  s_totalFiles.store(result == static_cast<int>(SevenZipCode::kOk) ? files : 0,
                     std::memory_order_relaxed);
  return result;
}

int SevenZip::Extract(const std::string& archivePath, const std::string& targetFolder,
                      std::atomic<int>* progress) {
  if (progress != nullptr) {
    progress->store(0, std::memory_order_relaxed);
  }
  int files = 0;
  if (const int checked = Scan(archivePath, /*check=*/true, &files);
      checked != static_cast<int>(SevenZipCode::kOk)) {
    return checked;
  }

  // The target is resolved once, so that the link check below, which looks at every folder of
  // the written paths, starts from a path without links of its own.
  std::error_code ec;
  std::filesystem::create_directories(targetFolder, ec);
  const std::filesystem::path root = std::filesystem::canonical(targetFolder, ec);
  if (ec) {
    return Fail(SevenZipCode::kTargetFailed, archivePath, targetFolder + ": " + ec.message());
  }

  int result = 0;
  Reader r = OpenReader(archivePath, &result);
  if (!r) {
    return result;
  }
  Writer w(archive_write_disk_new());
  if (!w || archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                        ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                        ARCHIVE_EXTRACT_UNLINK) != ARCHIVE_OK) {
    return Fail(SevenZipCode::kWriteFailed, archivePath, "no writer");
  }

  for (;;) {
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(r.get(), &e);
    if (rc == ARCHIVE_EOF) {
      break;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      return Fail(SevenZipCode::kBadArchive, archivePath, ErrorText(r.get()));
    }
    // The names were checked by the scan; they are checked again here, as the archive is read a
    // second time and the file may have changed in between.
    if (const std::string why = CheckEntry(e); !why.empty()) {
      return Fail(SevenZipCode::kUnsafeEntry, archivePath, why);
    }
    const std::string name = archive_entry_pathname(e);
    archive_entry_set_pathname(e, (root / name).c_str());
    if (const char* hard = archive_entry_hardlink(e)) {
      const std::string link = hard;
      archive_entry_set_hardlink(e, (root / link).c_str());
    }
    // Files get the usual modes of new files; no set-id or sticky bits from an archive.
    const mode_t kind = archive_entry_filetype(e);
    archive_entry_set_perm(e, kind == AE_IFDIR ? 0755 : 0644);
    const bool folder = IsFolder(e);

    if (archive_write_header(w.get(), e) < ARCHIVE_OK) {
      return Fail(SevenZipCode::kWriteFailed, archivePath, Quoted(name, ErrorText(w.get())));
    }
    if (archive_entry_size(e) > 0) {
      if (const int copied = CopyData(r.get(), w.get(), archivePath);
          copied != static_cast<int>(SevenZipCode::kOk)) {
        return copied;
      }
    }
    if (archive_write_finish_entry(w.get()) < ARCHIVE_OK) {
      return Fail(SevenZipCode::kWriteFailed, archivePath, Quoted(name, ErrorText(w.get())));
    }
    if (!folder && progress != nullptr) {
      progress->fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (archive_write_close(w.get()) != ARCHIVE_OK) {
    return Fail(SevenZipCode::kWriteFailed, archivePath, ErrorText(w.get()));
  }
  return static_cast<int>(SevenZipCode::kOk);
}

}  // namespace phone
