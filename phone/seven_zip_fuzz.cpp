// Fuzzes the 7z extractor with hostile archives. An input starting with '7' is an archive file
// as it is; any other input is a list of entries, one a line, that is first written as a 7z
// archive with libarchive's writer: the line's first character picks the kind ('f' file, 'd'
// folder, 'l' symbolic link, 'c' device, else file), then comes the entry name, then after a tab
// the file's bytes or the link's target. The archive is read for its information and unpacked
// into a folder of a sandbox; afterwards nothing may lie in the sandbox beside the archive and
// that folder, and no link under the folder may resolve outside it.
// The seeds in fuzz_corpus/seven_zip_fuzz: entry lists with good, parent, absolute and link
// entries, and a small 7z archive.
#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "phone/seven_zip.h"

// libarchive sizes some buffers from an archive's header fields and treats a failed allocation as
// a broken archive; under the address sanitizer a request beyond its limit must fail the same way
// (as the allocator of a device does) instead of ending the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

namespace fs = std::filesystem;

struct Line {
  mode_t type;
  std::string name;
  std::string data;
};

std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> out;
  while (!text.empty() && out.size() < 64) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) {
      continue;
    }
    Line l{AE_IFREG, {}, {}};
    switch (line.front()) {
      case 'd':
        l.type = AE_IFDIR;
        break;
      case 'l':
        l.type = AE_IFLNK;
        break;
      case 'c':
        l.type = AE_IFCHR;
        break;
      default:
        break;
    }
    line.remove_prefix(1);
    const std::size_t tab = line.find('\t');
    l.name = std::string(line.substr(0, tab));
    if (tab != std::string_view::npos) {
      l.data = std::string(line.substr(tab + 1));
    }
    out.push_back(std::move(l));
  }
  return out;
}

// Writes the entries as a 7z archive; false when the writer refuses them (nothing to test then).
bool WriteArchive(const fs::path& path, const std::vector<Line>& lines) {
  archive* w = archive_write_new();
  // Stored entries: the fuzzer spends its time on the names, not in the compressor.
  bool ok = archive_write_set_format_7zip(w) == ARCHIVE_OK &&
            archive_write_set_format_option(w, "7zip", "compression", "store") == ARCHIVE_OK &&
            archive_write_open_filename(w, path.c_str()) == ARCHIVE_OK;
  for (const Line& in : lines) {
    if (!ok) {
      break;
    }
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, in.name.c_str());
    archive_entry_set_filetype(e, in.type);
    archive_entry_set_perm(e, 0644);
    if (in.type == AE_IFLNK) {
      archive_entry_set_symlink(e, in.data.c_str());
    } else if (in.type == AE_IFREG) {
      archive_entry_set_size(e, static_cast<la_int64_t>(in.data.size()));
    }
    ok = archive_write_header(w, e) == ARCHIVE_OK;
    if (ok && in.type == AE_IFREG && !in.data.empty()) {
      ok = archive_write_data(w, in.data.data(), in.data.size()) ==
           static_cast<la_ssize_t>(in.data.size());
    }
    archive_entry_free(e);
  }
  ok = archive_write_close(w) == ARCHIVE_OK && ok;
  archive_write_free(w);
  return ok;
}

// In memory where the system has such a folder: the runs write and read small files all the time
// (the 7z writer keeps its own temporary file too, under TMPDIR).
const fs::path& Sandbox() {
  static const fs::path dir = [] {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) {
      setenv("TMPDIR", "/dev/shm", 1);
    }
    std::string pattern = (fs::temp_directory_path() / "seven_zip_fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    // Kept apart from the path object, which is gone when the exit handlers run.
    static std::string* const removeAtExit = new std::string(pattern);
    std::atexit([] {
      std::error_code gone;
      fs::remove_all(*removeAtExit, gone);
    });
    return fs::path(pattern);
  }();
  return dir;
}

void CheckNothingEscaped(const fs::path& sandbox, const fs::path& target) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sandbox, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "a.7z" && name != "out") {
      std::fprintf(stderr, "escaped: %s\n", name.c_str());
      std::abort();
    }
  }
  const fs::path root = fs::weakly_canonical(target, ec);
  for (auto it = fs::recursive_directory_iterator(target, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code link_ec;
    if (!it->is_symlink(link_ec)) {
      continue;
    }
    const fs::path resolved = fs::weakly_canonical(it->path(), link_ec);
    const std::string rel = fs::relative(resolved, root, link_ec).generic_string();
    if (!link_ec && (rel == ".." || rel.starts_with("../"))) {
      std::fprintf(stderr, "link out: %s\n", it->path().c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetEcho(false);
    return true;
  }();
  (void)quiet;
  const fs::path& sandbox = Sandbox();
  const fs::path zip = sandbox / "a.7z";
  const fs::path target = sandbox / "out";
  std::error_code ec;
  fs::remove_all(target, ec);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && bytes.front() == '7') {
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(size));
  } else if (!WriteArchive(zip, Lines(bytes))) {
    return 0;
  }
  const int info = phone::SevenZip::GetFileInfo(zip.string());
  std::atomic<int> progress[1] = {0};
  const int result = phone::SevenZip::Extract(zip.string(), target.string(), progress);
  if (info == 0 || result == 0 ||
      (result == 1 && progress[0].load() != phone::SevenZip::TotalFiles())) {
    std::abort();
  }
  CheckNothingEscaped(sandbox, target);
  fs::remove_all(target, ec);
  return 0;
}
