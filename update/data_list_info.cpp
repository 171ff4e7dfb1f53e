#include "update/data_list_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/resources_path.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "update/update_platform.h"

namespace update {

std::string_view CodeText(FileListCode code) {
  switch (code) {
    case FileListCode::kOk:
      return "success";
    case FileListCode::kTooLarge:
      return "file list too large";
    case FileListCode::kMalformed:
      return "malformed file list";
    case FileListCode::kBadShape:
      return "not a file list";
    case FileListCode::kBadEntry:
      return "bad file list entry";
    case FileListCode::kFileError:
      return "file list file error";
  }
  return "unknown file list code";
}

namespace {

// The document is an object of an array of flat objects: three levels.
constexpr int kMaxJsonDepth = 3;

engine::Status BadEntry(std::size_t index, std::string_view key, std::string_view want) {
  return engine::Failure(FileListCode::kBadEntry, "FileList[" + std::to_string(index) + "]." +
                                                      std::string(key) + " is not " +
                                                      std::string(want));
}

engine::Status ReadUint32(const nlohmann::json& entry, const char* key, std::size_t index,
                          std::uint32_t& field) {
  const auto it = entry.find(key);
  if (it == entry.end()) return engine::Status::Ok();
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= 0xFFFFFFFFu) {
      field = static_cast<std::uint32_t>(value);
      return engine::Status::Ok();
    }
  } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
             it->get<std::int64_t>() <= 0xFFFFFFFF) {
    field = static_cast<std::uint32_t>(it->get<std::int64_t>());
    return engine::Status::Ok();
  }
  return BadEntry(index, key, "an unsigned 32-bit integer");
}

bool Contains(const DataListInfo* list, std::string_view path) {
  return list != nullptr && DataListInfo::ContainsPath(path, &list->FileList);
}

bool LeftOutUnsafe(const DataInfo& entry) {
  if (DataListInfo::IsSafeDataPath(entry.DataPath)) return false;
  engine::Debug::LogWarning("file list entry \"" + entry.DataPath +
                            "\" leaves the bundle folder; left out");
  return true;
}

}  // namespace

DataListInfo::DataListInfo() { engine::Debug::Log("----new DataListInfo"); }

engine::Result<DataListInfo> DataListInfo::FromJson(std::string_view text) {
  if (text.size() > kMaxJsonBytes) {
    return engine::Failure(FileListCode::kTooLarge, "file list of " + std::to_string(text.size()) +
                                                        " bytes, more than " +
                                                        std::to_string(kMaxJsonBytes));
  }
  auto parsed = engine::ParseJson(text, kMaxJsonDepth);
  if (!parsed) return engine::Failure(FileListCode::kMalformed, parsed.message());
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return engine::Failure(FileListCode::kBadShape, "not a JSON object");
  DataListInfo list;
  const auto files = doc.find("FileList");
  if (files == doc.end() || files->is_null()) return list;
  if (!files->is_array())
    return engine::Failure(FileListCode::kBadShape, "FileList is not an array");
  list.FileList.reserve(files->size());
  for (std::size_t i = 0; i < files->size(); ++i) {
    const nlohmann::json& entry = (*files)[i];
    if (!entry.is_object()) return BadEntry(i, "", "an object");
    DataInfo info;
    if (const auto it = entry.find("DataPath"); it != entry.end()) {
      if (!it->is_string()) return BadEntry(i, "DataPath", "a string");
      info.DataPath = it->get<std::string>();
    }
    if (auto s = ReadUint32(entry, "CRC", i, info.CRC); !s) return s;
    if (auto s = ReadUint32(entry, "Size", i, info.Size); !s) return s;
    if (const auto it = entry.find("StreamFile"); it != entry.end()) {
      if (!it->is_boolean()) return BadEntry(i, "StreamFile", "true or false");
      info.StreamFile = it->get<bool>();
    }
    list.FileList.push_back(std::move(info));
  }
  return list;
}

std::string DataListInfo::ToJson(const std::vector<DataInfo>& list) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const DataInfo& info : list) {
    nlohmann::ordered_json entry;
    entry["DataPath"] = info.DataPath;
    entry["CRC"] = info.CRC;
    entry["Size"] = info.Size;
    entry["StreamFile"] = info.StreamFile;
    files.push_back(std::move(entry));
  }
  nlohmann::ordered_json doc;
  doc["FileList"] = std::move(files);
  // Paths are written as they are; bytes that are not UTF-8 are replaced rather than failing.
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

engine::Result<DataListInfo> DataListInfo::LoadFromFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    return engine::Failure(FileListCode::kFileError, "cannot read '" + path + "': " + ec.message());
  }
  if (size > kMaxJsonBytes) {
    return engine::Failure(FileListCode::kTooLarge,
                           "'" + path + "' holds " + std::to_string(size) + " bytes");
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) return engine::Failure(FileListCode::kFileError, "cannot read '" + path + "'");
  return FromJson(content.str());
}

engine::Status DataListInfo::SaveToFile(const std::string& path) const {
  const std::string text = ToJson();
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return engine::Failure(FileListCode::kFileError,
                           "cannot write '" + temp + "': " + std::strerror(errno));
  }
  std::size_t written = 0;
  bool ok = true;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  const int error = ok ? (::fsync(fd) == 0 ? 0 : errno) : errno;
  ::close(fd);
  if (!ok || error != 0) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return engine::Failure(FileListCode::kFileError,
                           "cannot write '" + temp + "': " + std::strerror(error));
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return engine::Failure(FileListCode::kFileError, "cannot replace '" + path + "'");
  }
  // The rename itself reaches the disk with its folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return engine::Status::Ok();
}

DataInfo* DataListInfo::GetDataInfo(std::string_view dataPath) {
  for (DataInfo& info : FileList) {
    if (info.DataPath == dataPath) return &info;
  }
  return nullptr;
}

const DataInfo* DataListInfo::GetDataInfo(std::string_view dataPath) const {
  return GetDataInfo(dataPath, &FileList);
}

DataInfo& DataListInfo::AddDataInfo(std::string_view path, std::uint32_t crc, std::uint32_t size) {
  DataInfo* info = GetDataInfo(path);
  if (info == nullptr) info = &FileList.emplace_back();
  info->DataPath = std::string(path);
  info->CRC = crc;
  info->Size = size;
  return *info;
}

DataInfo* DataListInfo::RestDataCRC(std::string_view path, std::uint32_t crc) {
  DataInfo* info = GetDataInfo(path);
  if (info != nullptr) info->CRC = crc;
  return info;
}

bool DataListInfo::RemoveDataInfo(const DataInfo* info) {
  if (info == nullptr) return false;
  for (auto it = FileList.begin(); it != FileList.end(); ++it) {
    if (&*it == info) {
      FileList.erase(it);
      return true;
    }
  }
  for (auto it = FileList.begin(); it != FileList.end(); ++it) {
    if (it->DataPath == info->DataPath) {
      FileList.erase(it);
      return true;
    }
  }
  return false;
}

std::uint64_t DataListInfo::GetListSize(const std::vector<DataInfo>* list) {
  std::uint64_t total = 0;
  if (list == nullptr) return total;
  for (const DataInfo& info : *list) total += info.Size;
  return total;
}

bool DataListInfo::ContainsPath(std::string_view path, const std::vector<DataInfo>* list) {
  return GetDataInfo(path, list) != nullptr;
}

const DataInfo* DataListInfo::GetDataInfo(std::string_view path,
                                          const std::vector<DataInfo>* list) {
  if (list == nullptr) return nullptr;
  for (const DataInfo& info : *list) {
    if (info.DataPath == path) return &info;
  }
  return nullptr;
}

bool DataListInfo::IsSafeDataPath(std::string_view dataPath) {
  if (dataPath.empty() || dataPath.front() == '/') return false;
  if (dataPath.find('\\') != std::string_view::npos) return false;
  if (dataPath.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= dataPath.size()) {
    const std::size_t end = std::min(dataPath.find('/', start), dataPath.size());
    if (dataPath.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string DataListInfo::LocalFilePath(std::string_view dataPath) {
  return app::ResourcesPath::localBundlePath() + std::string(dataPath);
}

bool DataListInfo::FindLocalFile(std::string_view dataPath) {
  if (!IsSafeDataPath(dataPath)) return false;
  std::error_code ec;
  return std::filesystem::exists(LocalFilePath(dataPath), ec);
}

bool DataListInfo::FindStreamFile(std::string_view dataPath) {
  const auto& exists = Platform().assetFileExist;
  return exists && exists(std::string(dataPath));
}

bool DataListInfo::CheckAllRes(const DataListInfo* local) {
  if (local == nullptr) {
    engine::Debug::Log("CheckAllRes localListInfo == null!!!");
    return false;
  }
  for (const DataInfo& info : local->FileList) {
    if (info.StreamFile) continue;
    if (!FindLocalFile(info.DataPath)) {
      engine::Debug::Log(LocalFilePath(info.DataPath) + "----no file!!!!");
      return false;
    }
  }
  return true;
}

void DataListInfo::GetSysFile(const DataListInfo* local,
                              std::optional<std::vector<std::string>>& list) {
  if (!list) list.emplace();
  if (local == nullptr) return;
  for (const DataInfo& info : local->FileList) {
    if (info.StreamFile && !info.DataPath.empty() && !FindLocalFile(info.DataPath)) {
      list->push_back(info.DataPath);
    }
  }
}

bool DataListInfo::ResetAllFileFlag(std::vector<DataInfo>* list, bool isStreamFile) {
  if (list == nullptr) return false;
  for (DataInfo& info : *list) info.StreamFile = isStreamFile;
  return true;
}

void DataListInfo::GetDiff(std::vector<DataInfo>* downloadList, std::vector<DataInfo>* removeList,
                           const DataListInfo* local, const DataListInfo* server) {
  if (downloadList == nullptr || server == nullptr || local == nullptr || removeList == nullptr) {
    return;
  }
  downloadList->clear();
  removeList->clear();
  for (const DataInfo& entry : server->FileList) {
    if (LeftOutUnsafe(entry)) continue;
    const DataInfo* mine = local->GetDataInfo(entry.DataPath);
    const bool stale = mine == nullptr || mine->CRC != entry.CRC ||
                       (!mine->StreamFile && !FindLocalFile(entry.DataPath)) ||
                       (mine->StreamFile && !FindStreamFile(entry.DataPath));
    if (stale) downloadList->push_back(entry);
  }
  GetRemoveList(removeList, local, server);
}

void DataListInfo::GetMiniDiff(std::vector<DataInfo>* downloadList, const DataListInfo* server,
                               const DataListInfo* local) {
  if (server == nullptr || downloadList == nullptr) return;
  downloadList->clear();
  for (const DataInfo& entry : server->FileList) {
    if (LeftOutUnsafe(entry)) continue;
    if (!FindLocalFile(entry.DataPath)) {
      downloadList->push_back(entry);
      continue;
    }
    const DataInfo* mine = local ? local->GetDataInfo(entry.DataPath) : nullptr;
    if (mine == nullptr || mine->CRC == entry.CRC) continue;
    std::error_code ec;
    if (std::filesystem::remove(LocalFilePath(entry.DataPath), ec)) {
      downloadList->push_back(entry);
    } else {
      engine::Debug::LogWarning("cannot delete " + LocalFilePath(entry.DataPath) + ": " +
                                ec.message());
    }
  }
}

void DataListInfo::GetRemoveList(std::vector<DataInfo>* removeList, const DataListInfo* local,
                                 const DataListInfo* server) {
  if (removeList == nullptr || local == nullptr) return;
  for (const DataInfo& entry : local->FileList) {
    if (!Contains(server, entry.DataPath)) removeList->push_back(entry);
  }
}

void DataListInfo::GetStreamingAssetsDiff(std::vector<DataInfo>* updateList,
                                          std::optional<DataListInfo>& local,
                                          DataListInfo* packaged) {
  if (packaged == nullptr || updateList == nullptr) return;
  if (!local) local.emplace();
  updateList->clear();
  for (DataInfo& entry : packaged->FileList) {
    entry.StreamFile = true;
    if (FindStreamFile(entry.DataPath)) {
      updateList->push_back(entry);
    } else if (DataInfo* mine = local->GetDataInfo(entry.DataPath)) {
      mine->StreamFile = false;
    }
  }
}

}  // namespace update
