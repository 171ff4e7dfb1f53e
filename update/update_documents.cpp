#include "update/update_documents.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <type_traits>

#include "app/resources_setting.h"
#include "engine/log.h"

namespace update {

std::string_view CodeText(UpdateDocCode code) {
  switch (code) {
    case UpdateDocCode::kOk:
      return "success";
    case UpdateDocCode::kEmpty:
      return "empty document";
    case UpdateDocCode::kTooLarge:
      return "document too large";
    case UpdateDocCode::kMalformed:
      return "malformed XML";
    case UpdateDocCode::kWrongRoot:
      return "wrong root element";
    case UpdateDocCode::kBadValue:
      return "value is not a number of its type";
    case UpdateDocCode::kFileError:
      return "file error";
  }
  return "unknown update document code";
}

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The value of a decimal integer text of type T: optional sign, surrounding blanks; none when the
// text is anything else or out of T's range.
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Read the magnitude in 64 bits, then check the range of T with the sign applied.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude == 0) return T{0};
    if constexpr (std::is_unsigned_v<T>) {
      return std::nullopt;
    } else {
      const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
      if (magnitude > limit) return std::nullopt;
      return static_cast<T>(-static_cast<std::int64_t>(magnitude));
    }
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

// Wrapping int arithmetic, as the version numbers of 32-bit clients compute.
int Wrap(std::int64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// The number of a server-list text; a text that is not a number is logged.
int ReadLoggedNumber(const std::optional<std::string>& text, std::string_view attribute) {
  if (!text || text->empty()) return 0;
  if (auto value = ParseInteger<int>(*text)) return *value;
  engine::Debug::LogWarning("server list: " + std::string(attribute) + " \"" + *text +
                            "\" is not a number");
  return 0;
}

// The path rule: the root, a "/" unless the root is empty or ends with one, the version.
std::string AppendVersion(const std::string& root, int version) {
  std::string path = root;
  if (!path.empty() && path.back() != '/') path += '/';
  path += std::to_string(version);
  return path;
}

// ---- reading ----

// The text of an element: its character data, CDATA included.
std::string ElementText(const pugi::xml_node& node) {
  std::string text;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    }
  }
  return text;
}

std::optional<std::string> Attribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

engine::Status BadValue(const pugi::xml_node& node, std::string_view what, std::string_view text) {
  return engine::Failure(UpdateDocCode::kBadValue, std::string(what) + " of <" + node.name() +
                                                       "> is not a number: \"" + std::string(text) +
                                                       "\"");
}

// A typed child element (absent: the field keeps its default).
template <class T>
engine::Status ReadTypedElement(const pugi::xml_node& parent, const char* name, T& field) {
  const pugi::xml_node child = parent.child(name);
  if (!child) return engine::Status::Ok();
  const std::string text = ElementText(child);
  const auto value = ParseInteger<T>(text);
  if (!value) return BadValue(parent, std::string("<") + name + ">", text);
  field = *value;
  return engine::Status::Ok();
}

engine::Status ReadRecord(const pugi::xml_node& root, ResVersion& record) {
  if (auto s = ReadTypedElement(root, "Major", record.Major); !s) return s;
  if (auto s = ReadTypedElement(root, "Minor", record.Minor); !s) return s;
  if (auto s = ReadTypedElement(root, "Resource", record.Resource); !s) return s;
  if (const pugi::xml_node release = root.child("Release")) record.Release = ElementText(release);
  return engine::Status::Ok();
}

UpdateControl::ResourceVersion ReadResourceVersion(const pugi::xml_node& node) {
  UpdateControl::ResourceVersion record;
  for (const pugi::xml_node info : node.children("res_info")) {
    record.m_ResourceVersionInfoList.push_back(
        {Attribute(info, "from_version"), Attribute(info, "to_version")});
  }
  return record;
}

engine::Status ReadRecord(const pugi::xml_node& root, UpdateControl& record) {
  if (const pugi::xml_attribute version = root.attribute("version")) {
    const auto value = ParseInteger<int>(version.value());
    if (!value) return BadValue(root, "attribute \"version\"", version.value());
    record.m_FileVersion = *value;
  }
  if (const pugi::xml_node control = root.child("version_control")) {
    UpdateControl::VersionControl& vc = record.m_VersionControl.emplace();
    if (const pugi::xml_node available = control.child("available")) {
      UpdateControl::Available& a = vc.m_Available.emplace();
      a.m_ClientTopVersion = Attribute(available, "client_top");
      a.m_CheckVersion = Attribute(available, "check_version");
      for (const pugi::xml_node info : available.children("version_info")) {
        a.m_VersionInfoList.push_back({Attribute(info, "client_version"),
                                       Attribute(info, "is_force"), Attribute(info, "data_version"),
                                       Attribute(info, "data_addr")});
      }
    }
    if (const pugi::xml_node res = control.child("resource_version")) {
      vc.m_ResVersion = ReadResourceVersion(res);
    }
    if (const pugi::xml_node cdn = control.child("cdn_version")) {
      vc.m_CdnVersion = ReadResourceVersion(cdn);
    }
  }
  if (const pugi::xml_node download = root.child("client_download")) {
    UpdateControl::ClientDownload& cd = record.m_ClientDownload.emplace();
    for (const pugi::xml_node platform : download.children("platform")) {
      cd.m_PlatformList.push_back({Attribute(platform, "key"), Attribute(platform, "addr")});
    }
  }
  return engine::Status::Ok();
}

engine::Status ReadRecord(const pugi::xml_node& root, ReadMeFile& record) {
  if (auto s = ReadTypedElement(root, "zipSize", record.zipSize); !s) return s;
  return ReadTypedElement(root, "crc", record.crc);
}

engine::Status ReadRecord(const pugi::xml_node& root, ServerZoneList& record) {
  record.m_ListVersion = Attribute(root, "version");
  record.m_RandomCount = Attribute(root, "random_count");
  record.m_AllSrvClosed = Attribute(root, "all_closed");
  record.m_LoginAddr = Attribute(root, "login");
  record.m_NewsAddr = Attribute(root, "news_addr");
  record.m_CloudDataAddr = Attribute(root, "cloud_data_addr");
  record.m_GatewayId = Attribute(root, "gw_id");
  for (const pugi::xml_node zone : root.children("zone")) {
    ZoneInfo& z = record.m_ZoneList.emplace_back();
    z.m_ZoneId = Attribute(zone, "id");
    z.m_ZoneName = Attribute(zone, "name");
    z.m_ZoneType = Attribute(zone, "type");
    for (const pugi::xml_node server : zone.children("server")) {
      z.m_ServerInfo.push_back({Attribute(server, "srv_id"), Attribute(server, "gw_id"),
                                Attribute(server, "shard_id"), Attribute(server, "state"),
                                Attribute(server, "name"), Attribute(server, "login"),
                                Attribute(server, "news_addr"), Attribute(server, "game_id")});
    }
  }
  return engine::Status::Ok();
}

// Line and column (both from 1) of a byte offset in the text.
std::pair<int, int> PlaceOf(std::string_view text, std::ptrdiff_t offset) {
  int line = 1;
  int column = 1;
  const auto end = static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0));
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// A parse failure carries the place of the fault in its message ("line:column: description")
// and the place itself, for the file reader's message.
struct ParseFault {
  int line = 0;
  int column = 0;
};

template <class T>
engine::Result<T> ParseDocument(std::string_view text, ParseFault* fault) {
  if (text.empty()) return engine::Failure(UpdateDocCode::kEmpty);
  if (text.size() > XmlConfigManager::kMaxDocumentBytes) {
    return engine::Failure(UpdateDocCode::kTooLarge,
                           "document of " + std::to_string(text.size()) + " bytes, more than " +
                               std::to_string(XmlConfigManager::kMaxDocumentBytes));
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    const auto [line, column] = PlaceOf(text, parsed.offset);
    if (fault) *fault = {line, column};
    return engine::Failure(
        UpdateDocCode::kMalformed,
        std::to_string(line) + ":" + std::to_string(column) + ": " + parsed.description());
  }
  pugi::xml_node root;
  for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (root) return engine::Failure(UpdateDocCode::kMalformed, "more than one root element");
    root = child;
  }
  if (!root) return engine::Failure(UpdateDocCode::kMalformed, "no root element");
  if (T::kRootName != root.name()) {
    return engine::Failure(
        UpdateDocCode::kWrongRoot,
        "root element <" + std::string(root.name()) + ">, not <" + std::string(T::kRootName) + ">");
  }
  T record;
  if (auto status = ReadRecord(root, record); !status) return status;
  return record;
}

// ---- writing ----

void SetAttribute(pugi::xml_node& node, const char* name, const std::optional<std::string>& text) {
  if (text) node.append_attribute(name).set_value(text->c_str());
}

void AddTextElement(pugi::xml_node& parent, const char* name, std::string_view text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void WriteResourceVersion(pugi::xml_node parent, const char* name,
                          const UpdateControl::ResourceVersion& record) {
  pugi::xml_node node = parent.append_child(name);
  for (const auto& info : record.m_ResourceVersionInfoList) {
    pugi::xml_node entry = node.append_child("res_info");
    SetAttribute(entry, "from_version", info.m_FromVersion);
    SetAttribute(entry, "to_version", info.m_ToVersion);
  }
}

void WriteRecord(pugi::xml_node& root, const ResVersion& record) {
  AddTextElement(root, "Major", std::to_string(record.Major));
  AddTextElement(root, "Minor", std::to_string(record.Minor));
  AddTextElement(root, "Resource", std::to_string(record.Resource));
  AddTextElement(root, "Release", record.Release);
}

void WriteRecord(pugi::xml_node& root, const UpdateControl& record) {
  root.append_attribute("version").set_value(record.m_FileVersion);
  if (const auto& vc = record.m_VersionControl) {
    pugi::xml_node control = root.append_child("version_control");
    if (const auto& a = vc->m_Available) {
      pugi::xml_node available = control.append_child("available");
      SetAttribute(available, "client_top", a->m_ClientTopVersion);
      SetAttribute(available, "check_version", a->m_CheckVersion);
      for (const auto& info : a->m_VersionInfoList) {
        pugi::xml_node entry = available.append_child("version_info");
        SetAttribute(entry, "client_version", info.m_ClientVersion);
        SetAttribute(entry, "is_force", info.m_IsForce);
        SetAttribute(entry, "data_version", info.m_DataVersion);
        SetAttribute(entry, "data_addr", info.m_DataAddr);
      }
    }
    if (vc->m_ResVersion) WriteResourceVersion(control, "resource_version", *vc->m_ResVersion);
    if (vc->m_CdnVersion) WriteResourceVersion(control, "cdn_version", *vc->m_CdnVersion);
  }
  if (const auto& cd = record.m_ClientDownload) {
    pugi::xml_node download = root.append_child("client_download");
    for (const auto& platform : cd->m_PlatformList) {
      pugi::xml_node entry = download.append_child("platform");
      SetAttribute(entry, "key", platform.m_PlatformKey);
      SetAttribute(entry, "addr", platform.m_DownloadAddr);
    }
  }
}

void WriteRecord(pugi::xml_node& root, const ReadMeFile& record) {
  AddTextElement(root, "zipSize", std::to_string(record.zipSize));
  AddTextElement(root, "crc", std::to_string(record.crc));
}

void WriteRecord(pugi::xml_node& root, const ServerZoneList& record) {
  SetAttribute(root, "version", record.m_ListVersion);
  SetAttribute(root, "random_count", record.m_RandomCount);
  SetAttribute(root, "all_closed", record.m_AllSrvClosed);
  SetAttribute(root, "login", record.m_LoginAddr);
  SetAttribute(root, "news_addr", record.m_NewsAddr);
  SetAttribute(root, "cloud_data_addr", record.m_CloudDataAddr);
  SetAttribute(root, "gw_id", record.m_GatewayId);
  for (const ZoneInfo& zone : record.m_ZoneList) {
    pugi::xml_node z = root.append_child("zone");
    SetAttribute(z, "id", zone.m_ZoneId);
    SetAttribute(z, "name", zone.m_ZoneName);
    SetAttribute(z, "type", zone.m_ZoneType);
    for (const ServerInfo& server : zone.m_ServerInfo) {
      pugi::xml_node s = z.append_child("server");
      SetAttribute(s, "srv_id", server.m_ServerId);
      SetAttribute(s, "gw_id", server.m_GatewayId);
      SetAttribute(s, "shard_id", server.m_ShardId);
      SetAttribute(s, "state", server.m_SrvState);
      SetAttribute(s, "name", server.m_SrvName);
      SetAttribute(s, "login", server.m_LoginAddr);
      SetAttribute(s, "news_addr", server.m_NewsAddr);
      SetAttribute(s, "game_id", server.m_GameID);
    }
  }
}

template <class T>
void BuildDocument(pugi::xml_document& doc, const T& object) {
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("utf-8");
  pugi::xml_node root = doc.append_child(std::string(T::kRootName).c_str());
  WriteRecord(root, object);
}

// ---- the byte form of the server list ----

void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void PutBytes(std::string& out, int field, std::string_view bytes) {
  PutVarint(out, (static_cast<std::uint64_t>(field) << 3) | 2);
  PutVarint(out, bytes.size());
  out.append(bytes);
}

void PutText(std::string& out, int field, const std::optional<std::string>& text) {
  if (text) PutBytes(out, field, *text);
}

}  // namespace

int ReadNumber(std::string_view text) { return ParseInteger<int>(text).value_or(0); }

int ReadNumber(const std::optional<std::string>& text) {
  return text ? ReadNumber(std::string_view(*text)) : 0;
}

// ---- ResVersion ----

int ResVersion::ResVersionInt() const {
  return Wrap(std::int64_t{Major} * 10000000 + std::int64_t{Minor} * 10000 + Resource);
}

std::string ResVersion::ResVersionTxt() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Resource);
}

int ResVersion::AppVersionInt() const { return Wrap(std::int64_t{Major} * 1000 + Minor); }

std::string ResVersion::AppVersionTxt() const {
  return std::to_string(Major) + "." + std::to_string(Minor);
}

// ---- UpdateControl ----

bool UpdateControl::VersionInfo::IsForce() const { return !m_IsForce || *m_IsForce != "0"; }

int UpdateControl::Available::GetDataVersion(int clientVersion) const {
  for (const VersionInfo& info : m_VersionInfoList) {
    if (info.ClientVersion() == clientVersion) return info.DataVersion();
  }
  return -1;
}

bool UpdateControl::Available::IsForceUpgradeApp(int clientVersion) const {
  for (const VersionInfo& info : m_VersionInfoList) {
    if (info.ClientVersion() == clientVersion) return info.IsForce();
  }
  return true;
}

int UpdateControl::ResourceVersion::GetResUpgradeVersion(int curVersion) const {
  for (const ResourceVersionInfo& info : m_ResourceVersionInfoList) {
    if (info.FromVersion() == curVersion) return info.ToVersion();
  }
  return -1;
}

UpdateControl::Platform* UpdateControl::ClientDownload::GetPlatform(std::string_view platfomKey) {
  Platform* fallback = nullptr;
  for (Platform& platform : m_PlatformList) {
    const std::string key = platform.m_PlatformKey.value_or(std::string());
    if (key == "default") fallback = &platform;
    if (key == platfomKey) return &platform;
  }
  if (fallback && fallback->m_DownloadAddr) {
    std::string& addr = *fallback->m_DownloadAddr;
    for (auto at = addr.find("{0}"); at != std::string::npos;
         at = addr.find("{0}", at + platfomKey.size())) {
      addr.replace(at, 3, platfomKey);
    }
  }
  return fallback;
}

std::optional<UpdateControl> UpdateControl::Load(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto read = XmlConfigManager::GetXmlByStringText<UpdateControl>(text);
  if (!read) {
    engine::Debug::LogWarning("Load update_control failed ! " + read.message());
    return std::nullopt;
  }
  return std::move(read).value();
}

const UpdateControl::Platform* UpdateControl::GetPlatformInfo() {
  if (!m_ClientDownload || m_ClientDownload->m_PlatformList.empty()) return nullptr;
  if (!m_PlatformInfo || *m_PlatformInfo >= m_ClientDownload->m_PlatformList.size()) {
    m_PlatformInfo = 0;
  }
  return &m_ClientDownload->m_PlatformList[*m_PlatformInfo];
}

std::string UpdateControl::GetAppAddr() {
  const Platform* platform = GetPlatformInfo();
  return platform ? platform->m_DownloadAddr.value_or(std::string()) : std::string();
}

int UpdateControl::GetDataVersionBygwId(int clientVersion, int /*gwId*/) const {
  if (!m_VersionControl || !m_VersionControl->m_Available) {
    engine::Debug::Log("m_VersionControl == null || m_VersionControl.m_Available == null");
    return -1;
  }
  return m_VersionControl->m_Available->GetDataVersion(clientVersion);
}

UpdateControl::EControlCode UpdateControl::GetAppControl(int clientVersion) const {
  if (m_VersionControl && m_VersionControl->m_Available &&
      m_VersionControl->m_Available->IsForceUpgradeApp(clientVersion)) {
    return EControlCode::CC_AppForceUpgrade;
  }
  return EControlCode::CC_None;
}

int UpdateControl::GetResUpgradeVersion(int curVersion) const {
  if (!m_VersionControl || !m_VersionControl->m_ResVersion) return -1;
  const int next = m_VersionControl->m_ResVersion->GetResUpgradeVersion(curVersion);
  if (next != -1 && next <= curVersion) {
    // A step back or in place would be installed and then offered again for ever.
    engine::Debug::LogWarning("resource step from " + std::to_string(curVersion) + " to " +
                              std::to_string(next) +
                              " does not lead to a newer version; no update package is taken");
    return -1;
  }
  return next;
}

int UpdateControl::GetCdnResVersion(int curVersion) const {
  if (!m_VersionControl || !m_VersionControl->m_CdnVersion) return -1;
  return m_VersionControl->m_CdnVersion->GetResUpgradeVersion(curVersion);
}

std::string UpdateControl::GetResRootPath(int curAppVersion) const {
  if (!m_VersionControl || !m_VersionControl->m_Available) return {};
  for (const VersionInfo& info : m_VersionControl->m_Available->m_VersionInfoList) {
    if (info.ClientVersion() == curAppVersion) return info.m_DataAddr.value_or(std::string());
  }
  return {};
}

std::string UpdateControl::GetZipDataPath(int appVersion, int resVersion) const {
  return AppendVersion(GetResRootPath(appVersion), GetResUpgradeVersion(resVersion));
}

std::string UpdateControl::GetZipDataAddr(int appVersion, int resVersion) const {
  return GetZipDataPath(appVersion, resVersion) + "/" + app::ResourcesSetting::BundleFolder() +
         ".7z";
}

std::string UpdateControl::GetReadmeFileAddr(int appVersion, int resVersion) const {
  return GetZipDataPath(appVersion, resVersion) + "/readme.xml";
}

std::string UpdateControl::GetCdnDataPath(int appVersion, int resVersion) const {
  return AppendVersion(GetResRootPath(appVersion), GetCdnResVersion(resVersion));
}

std::string UpdateControl::GetDataAddr(int clientVersion, int gwId) const {
  return AppendVersion(GetResRootPath(clientVersion), GetDataVersionBygwId(clientVersion, gwId)) +
         "/" + app::ResourcesSetting::PackBundlePath();
}

// ---- the server list ----

int ServerInfo::ServerId() const { return ReadLoggedNumber(m_ServerId, "srv_id"); }
int ServerInfo::GatewayId() const { return ReadLoggedNumber(m_GatewayId, "gw_id"); }
int ServerInfo::ShardId() const { return ReadLoggedNumber(m_ShardId, "shard_id"); }
int ServerInfo::SrvState() const { return ReadLoggedNumber(m_SrvState, "state"); }
int ZoneInfo::ZoneId() const { return ReadLoggedNumber(m_ZoneId, "id"); }
int ZoneInfo::ZoneType() const { return ReadLoggedNumber(m_ZoneType, "type"); }
int ServerZoneList::ListVersion() const { return ReadLoggedNumber(m_ListVersion, "version"); }
int ServerZoneList::RandomCount() const { return ReadLoggedNumber(m_RandomCount, "random_count"); }
int ServerZoneList::AllSrvClosed() const { return ReadLoggedNumber(m_AllSrvClosed, "all_closed"); }
int ServerZoneList::GatewayId() const { return ReadLoggedNumber(m_GatewayId, "gw_id"); }

std::optional<ServerZoneList> ServerZoneList::Load(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto read = XmlConfigManager::GetXmlByStringText<ServerZoneList>(text);
  if (!read) {
    engine::Debug::LogWarning(read.message());
    return std::nullopt;
  }
  return std::move(read).value();
}

std::string ServerZoneList::ToProtoBytes() const {
  std::string out;
  PutText(out, 1, m_ListVersion);
  PutText(out, 2, m_RandomCount);
  PutText(out, 3, m_AllSrvClosed);
  PutText(out, 4, m_LoginAddr);
  PutText(out, 5, m_NewsAddr);
  PutText(out, 6, m_CloudDataAddr);
  for (const ZoneInfo& zone : m_ZoneList) {
    std::string z;
    PutText(z, 1, zone.m_ZoneId);
    PutText(z, 2, zone.m_ZoneName);
    PutText(z, 3, zone.m_ZoneType);
    for (const ServerInfo& server : zone.m_ServerInfo) {
      std::string s;
      PutText(s, 1, server.m_ServerId);
      PutText(s, 2, server.m_GatewayId);
      PutText(s, 3, server.m_ShardId);
      PutText(s, 4, server.m_SrvState);
      PutText(s, 5, server.m_SrvName);
      PutText(s, 6, server.m_LoginAddr);
      PutText(s, 7, server.m_NewsAddr);
      PutText(s, 8, server.m_GameID);
      PutBytes(z, 4, s);
    }
    PutBytes(out, 7, z);
  }
  PutText(out, 8, m_GatewayId);
  return out;
}

// ---- XmlConfigManager ----

std::string XmlConfigManager::GetUTF8String(std::span<const std::uint8_t> bytes) {
  std::size_t skip = 0;
  if (bytes.size() >= 4 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
  return std::string(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip);
}

template <class T>
engine::Result<T> XmlConfigManager::GetXmlByStringText(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::string utf8 = GetUTF8String({data, text.size()});
  return ParseDocument<T>(utf8, nullptr);
}

template <class T>
engine::Result<T> XmlConfigManager::GetXmlByArrayByte(std::span<const std::uint8_t> bytes) {
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return GetXmlByStringText<T>(text);
}

template <class T>
engine::Result<T> XmlConfigManager::GetXmlFromFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    return engine::Failure(UpdateDocCode::kFileError,
                           "cannot read '" + path + "': " + ec.message());
  }
  if (size > kMaxDocumentBytes) {
    return engine::Failure(UpdateDocCode::kTooLarge,
                           "'" + path + "' holds " + std::to_string(size) + " bytes, more than " +
                               std::to_string(kMaxDocumentBytes));
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in.good() && !in.eof()) {
    return engine::Failure(UpdateDocCode::kFileError, "cannot read '" + path + "'");
  }
  const std::string bytes = content.str();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::string text = GetUTF8String({data, bytes.size()});
  ParseFault fault;
  auto read = ParseDocument<T>(text, &fault);
  if (!read && fault.line > 0) {
    return engine::Status(read.code(), "Xml Parse Error At '" + path + ":" +
                                           std::to_string(fault.line) + "," +
                                           std::to_string(fault.column) + "' " + read.message());
  }
  return read;
}

template <class T>
std::string XmlConfigManager::WriteToXmlString(const T& object) {
  pugi::xml_document doc;
  BuildDocument(doc, object);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

template <class T>
engine::Status XmlConfigManager::SaveToXmlFile(const T& object, const std::string& fileName) {
  pugi::xml_document doc;
  BuildDocument(doc, object);
  if (!doc.save_file(fileName.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
    return engine::Failure(UpdateDocCode::kFileError, "cannot write '" + fileName + "'");
  }
  return engine::Status::Ok();
}

#define HOST_UPDATE_DOCUMENT(T)                                                         \
  template engine::Result<T> XmlConfigManager::GetXmlByStringText<T>(std::string_view); \
  template engine::Result<T> XmlConfigManager::GetXmlByArrayByte<T>(                    \
      std::span<const std::uint8_t>);                                                   \
  template engine::Result<T> XmlConfigManager::GetXmlFromFile<T>(const std::string&);   \
  template std::string XmlConfigManager::WriteToXmlString<T>(const T&);                 \
  template engine::Status XmlConfigManager::SaveToXmlFile<T>(const T&, const std::string&);

HOST_UPDATE_DOCUMENT(ResVersion)
HOST_UPDATE_DOCUMENT(UpdateControl)
HOST_UPDATE_DOCUMENT(ReadMeFile)
HOST_UPDATE_DOCUMENT(ServerZoneList)

#undef HOST_UPDATE_DOCUMENT

}  // namespace update
