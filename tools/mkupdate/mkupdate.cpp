#include "tools/mkupdate/mkupdate.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <system_error>

#include "engine/package_format.h"
#include "foundation/crc32.h"
#include "update/data_list_info.h"

namespace mkupdate {

namespace fs = std::filesystem;

std::string_view CodeText(MakeCode code) {
  switch (code) {
    case MakeCode::kOk:
      return "ok";
    case MakeCode::kBadOptions:
      return "bad options";
    case MakeCode::kReadFailed:
      return "cannot read the content";
    case MakeCode::kWriteFailed:
      return "cannot write the output";
    case MakeCode::kArchiveFailed:
      return "cannot write the archive";
  }
  return "unknown update builder code";
}

namespace {

// The time every archive entry carries (2020-01-01 UTC), so that archives are reproducible.
constexpr time_t kEntryTime = 1577836800;

bool ReadFile(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

struct ArchiveWriter {
  archive* a = archive_write_new();
  ~ArchiveWriter() { archive_write_free(a); }
};

engine::Status WriteArchive(const fs::path& path, const fs::path& content,
                            const std::vector<std::string>& packed, std::string_view fileList) {
  ArchiveWriter w;
  if (archive_write_set_format_7zip(w.a) != ARCHIVE_OK ||
      archive_write_open_filename(w.a, path.c_str()) != ARCHIVE_OK) {
    return engine::Failure(MakeCode::kArchiveFailed, archive_error_string(w.a) != nullptr
                                                         ? archive_error_string(w.a)
                                                         : path.string());
  }
  auto add = [&](const std::string& name, std::string_view bytes) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_mtime(e, kEntryTime, 0);
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    bool ok = archive_write_header(w.a, e) == ARCHIVE_OK;
    if (ok && !bytes.empty()) {
      ok = archive_write_data(w.a, bytes.data(), bytes.size()) ==
           static_cast<la_ssize_t>(bytes.size());
    }
    archive_entry_free(e);
    return ok;
  };
  std::string bytes;
  for (const std::string& rel : packed) {
    if (!ReadFile(content / rel, &bytes)) {
      return engine::Failure(MakeCode::kReadFailed, "cannot read " + rel);
    }
    if (!add(rel, bytes)) {
      return engine::Failure(MakeCode::kArchiveFailed, rel);
    }
  }
  if (!add("filelist.txt", fileList) || archive_write_close(w.a) != ARCHIVE_OK) {
    return engine::Failure(MakeCode::kArchiveFailed, path.string());
  }
  return {};
}

std::string FileListBundle(std::string_view fileList) {
  engine::package::PackageWriter writer("filelist.bundle");
  writer.AddObject("assets/update/filelist.txt", engine::package::ObjectType::TextAsset,
                   std::vector<std::uint8_t>(fileList.begin(), fileList.end()));
  std::vector<std::uint8_t> bytes = writer.Build();
  engine::package::Scramble(bytes, engine::package::kDefaultKey);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  foundation::CRC32 crc;
  crc.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return crc.getValue();
}

std::string FileListJson(const std::vector<FileEntry>& files) {
  std::vector<update::DataInfo> list;
  list.reserve(files.size());
  for (const FileEntry& f : files) list.push_back({f.path, f.crc, f.size, f.stream});
  return update::DataListInfo::ToJson(list);
}

std::string ReadmeXml(std::uint64_t size, std::uint32_t crc) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ReadMeFile>\n  <zipSize>" +
         std::to_string(size) + "</zipSize>\n  <crc>" + std::to_string(crc) +
         "</crc>\n</ReadMeFile>\n";
}

std::string ResVersionXml(const Version& v) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResVersion>\n  <Major>" +
         std::to_string(v.major) + "</Major>\n  <Minor>" + std::to_string(v.minor) +
         "</Minor>\n  <Resource>" + std::to_string(v.resource) +
         "</Resource>\n  <Release></Release>\n</ResVersion>\n";
}

bool ParseVersion(std::string_view text, Version* version) {
  int parts[3] = {0, 0, 0};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc() || next == p || parts[i] < 0) {
      return false;
    }
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') {
        return false;
      }
      ++p;
    }
  }
  // Minor and Resource each have four decimal places in the packed number; Major fits an int.
  if (p != end || parts[1] > 999 || parts[2] > 9999 || parts[0] > 213) {
    return false;
  }
  *version = Version{parts[0], parts[1], parts[2]};
  return true;
}

engine::Result<Made> Make(const Options& o) {
  if (o.content.empty() || o.out.empty() || o.bundleFolder.empty()) {
    return engine::Failure(MakeCode::kBadOptions,
                           "--content, --out and a bundle folder are needed");
  }
  const fs::path content(o.content);
  std::error_code ec;
  if (!fs::is_directory(content, ec)) {
    return engine::Failure(MakeCode::kReadFailed, "no content folder " + o.content);
  }
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(content, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) {
      continue;
    }
    const std::string rel = fs::relative(it->path(), content).generic_string();
    if (rel == "filelist.txt" || std::find(o.skip.begin(), o.skip.end(), rel) != o.skip.end()) {
      continue;
    }
    paths.push_back(rel);
  }
  if (ec) {
    return engine::Failure(MakeCode::kReadFailed, o.content + ": " + ec.message());
  }
  std::sort(paths.begin(), paths.end());

  Made made;
  std::string bytes;
  std::string baseBytes;
  for (const std::string& rel : paths) {
    if (!ReadFile(content / rel, &bytes)) {
      return engine::Failure(MakeCode::kReadFailed, "cannot read " + rel);
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      return engine::Failure(MakeCode::kReadFailed, rel + " is over 4 GiB");
    }
    made.files.push_back({rel, Crc32(bytes), static_cast<std::uint32_t>(bytes.size()), false});
    const bool same =
        !o.base.empty() && ReadFile(fs::path(o.base) / rel, &baseBytes) && baseBytes == bytes;
    if (!same) {
      made.packed.push_back(rel);
    }
  }

  const std::string fileList = FileListJson(made.files);
  const fs::path out(o.out);
  fs::create_directories(out, ec);
  const fs::path zip = out / (o.bundleFolder + ".7z");
  if (engine::Status s = WriteArchive(zip, content, made.packed, fileList); !s) {
    return s;
  }
  std::string archiveBytes;
  if (!ReadFile(zip, &archiveBytes)) {
    return engine::Failure(MakeCode::kReadFailed, "cannot read back " + zip.string());
  }
  made.archiveSize = archiveBytes.size();
  made.archiveCrc = Crc32(archiveBytes);
  const bool written =
      WriteFile(out / "readme.xml", ReadmeXml(made.archiveSize, made.archiveCrc)) &&
      WriteFile(out / "filelist.txt", fileList) &&
      WriteFile(out / "filelist.bundle", FileListBundle(fileList)) &&
      (!o.hasVersion || WriteFile(out / "conf/res_version.xml", ResVersionXml(o.version)));
  if (!written) {
    return engine::Failure(MakeCode::kWriteFailed, "cannot write into " + o.out);
  }
  return made;
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "mkupdate: %s needs a value\n", argv[i]);
      return 2;
    }
    const std::string value = argv[++i];
    if (flag == "--content") {
      o.content = value;
    } else if (flag == "--out") {
      o.out = value;
    } else if (flag == "--bundle-folder") {
      o.bundleFolder = value;
    } else if (flag == "--base") {
      o.base = value;
    } else if (flag == "--skip") {
      o.skip.push_back(value);
    } else if (flag == "--version") {
      if (!ParseVersion(value, &o.version)) {
        std::fprintf(stderr, "mkupdate: bad version %s (MAJOR.MINOR.RESOURCE)\n", value.c_str());
        return 2;
      }
      o.hasVersion = true;
    } else {
      std::fprintf(stderr, "mkupdate: unknown option %s\n", argv[i - 1]);
      return 2;
    }
  }
  auto made = Make(o);
  if (!made) {
    std::fprintf(stderr, "mkupdate: %s\n", made.message().c_str());
    return 1;
  }
  std::printf("mkupdate: %zu files listed, %zu packed, %s/%s.7z %llu bytes crc %u\n",
              made->files.size(), made->packed.size(), o.out.c_str(), o.bundleFolder.c_str(),
              static_cast<unsigned long long>(made->archiveSize), made->archiveCrc);
  return 0;
}

}  // namespace mkupdate
