#include "update/update_documents.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <tuple>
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

// ---- the records' fields ----
//
// Each record lists its fields once, in document order, as a tuple of the descriptors below;
// reading, writing and the server list's byte form all walk that list. A descriptor names the
// element or attribute, points at the member and, for the server list, gives the field number of
// the byte form (0: not in it).

// An optional text attribute.
template <class R>
struct TextAttribute {
  const char* name;
  std::optional<std::string> R::*member;
  int number = 0;
};

// A number attribute: must hold a number of T when present; always written.
template <class R, class T>
struct NumberAttribute {
  const char* name;
  T R::*member;
};

// A number child element: must hold a number of T when present; always written.
template <class R, class T>
struct NumberElement {
  const char* name;
  T R::*member;
};

// A text child element; always written.
template <class R>
struct TextElement {
  const char* name;
  std::string R::*member;
};

// An optional child record.
template <class R, class C>
struct ChildRecord {
  const char* name;
  std::optional<C> R::*member;
};

// A repeated child record, in document order.
template <class R, class C>
struct RecordList {
  const char* name;
  std::vector<C> R::*member;
  int number = 0;
};

template <class R>
constexpr TextAttribute<R> Text(const char* name, std::optional<std::string> R::*member,
                                int number = 0) {
  return {name, member, number};
}
template <class R, class T>
constexpr NumberAttribute<R, T> NumberAttr(const char* name, T R::*member) {
  return {name, member};
}
template <class R, class T>
constexpr NumberElement<R, T> Number(const char* name, T R::*member) {
  return {name, member};
}
template <class R>
constexpr TextElement<R> TextChild(const char* name, std::string R::*member) {
  return {name, member};
}
template <class R, class C>
constexpr ChildRecord<R, C> Child(const char* name, std::optional<C> R::*member) {
  return {name, member};
}
template <class R, class C>
constexpr RecordList<R, C> List(const char* name, std::vector<C> R::*member, int number = 0) {
  return {name, member, number};
}

template <class R>
struct Fields;

template <>
struct Fields<ResVersion> {
  using R = ResVersion;
  static constexpr auto kList =
      std::make_tuple(Number("Major", &R::Major), Number("Minor", &R::Minor),
                      Number("Resource", &R::Resource), TextChild("Release", &R::Release));
};

template <>
struct Fields<UpdateControl::VersionInfo> {
  using R = UpdateControl::VersionInfo;
  static constexpr auto kList =
      std::make_tuple(Text("client_version", &R::m_ClientVersion), Text("is_force", &R::m_IsForce),
                      Text("data_version", &R::m_DataVersion), Text("data_addr", &R::m_DataAddr));
};

template <>
struct Fields<UpdateControl::Available> {
  using R = UpdateControl::Available;
  static constexpr auto kList = std::make_tuple(Text("client_top", &R::m_ClientTopVersion),
                                                Text("check_version", &R::m_CheckVersion),
                                                List("version_info", &R::m_VersionInfoList));
};

template <>
struct Fields<UpdateControl::ResourceVersionInfo> {
  using R = UpdateControl::ResourceVersionInfo;
  static constexpr auto kList =
      std::make_tuple(Text("from_version", &R::m_FromVersion), Text("to_version", &R::m_ToVersion),
                      Text("sha256", &R::m_Sha256));
};

template <>
struct Fields<UpdateControl::ResourceVersion> {
  using R = UpdateControl::ResourceVersion;
  static constexpr auto kList = std::make_tuple(List("res_info", &R::m_ResourceVersionInfoList));
};

template <>
struct Fields<UpdateControl::VersionControl> {
  using R = UpdateControl::VersionControl;
  static constexpr auto kList = std::make_tuple(Child("available", &R::m_Available),
                                                Child("resource_version", &R::m_ResVersion),
                                                Child("cdn_version", &R::m_CdnVersion));
};

template <>
struct Fields<UpdateControl::Platform> {
  using R = UpdateControl::Platform;
  static constexpr auto kList =
      std::make_tuple(Text("key", &R::m_PlatformKey), Text("addr", &R::m_DownloadAddr));
};

template <>
struct Fields<UpdateControl::ClientDownload> {
  using R = UpdateControl::ClientDownload;
  static constexpr auto kList = std::make_tuple(List("platform", &R::m_PlatformList));
};

template <>
struct Fields<UpdateControl> {
  using R = UpdateControl;
  static constexpr auto kList = std::make_tuple(NumberAttr("version", &R::m_FileVersion),
                                                Child("version_control", &R::m_VersionControl),
                                                Child("client_download", &R::m_ClientDownload));
};

template <>
struct Fields<ReadMeFile> {
  using R = ReadMeFile;
  static constexpr auto kList =
      std::make_tuple(Number("zipSize", &R::zipSize), Number("crc", &R::crc));
};

template <>
struct Fields<ServerInfo> {
  using R = ServerInfo;
  static constexpr auto kList =
      std::make_tuple(Text("srv_id", &R::m_ServerId, 1), Text("gw_id", &R::m_GatewayId, 2),
                      Text("shard_id", &R::m_ShardId, 3), Text("state", &R::m_SrvState, 4),
                      Text("name", &R::m_SrvName, 5), Text("login", &R::m_LoginAddr, 6),
                      Text("news_addr", &R::m_NewsAddr, 7), Text("game_id", &R::m_GameID, 8));
};

template <>
struct Fields<ZoneInfo> {
  using R = ZoneInfo;
  static constexpr auto kList =
      std::make_tuple(Text("id", &R::m_ZoneId, 1), Text("name", &R::m_ZoneName, 2),
                      Text("type", &R::m_ZoneType, 3), List("server", &R::m_ServerInfo, 4));
};

template <>
struct Fields<ServerZoneList> {
  using R = ServerZoneList;
  static constexpr auto kList = std::make_tuple(
      Text("version", &R::m_ListVersion, 1), Text("random_count", &R::m_RandomCount, 2),
      Text("all_closed", &R::m_AllSrvClosed, 3), Text("login", &R::m_LoginAddr, 4),
      Text("news_addr", &R::m_NewsAddr, 5), Text("cloud_data_addr", &R::m_CloudDataAddr, 6),
      List("zone", &R::m_ZoneList, 7), Text("gw_id", &R::m_GatewayId, 8));
};

// Calls visit(field) for every field of R, in order, until one answers a failure.
template <class R, class Visit>
engine::Status ForEachField(Visit&& visit) {
  engine::Status status = engine::Status::Ok();
  std::apply([&](const auto&... field) { (void)((status = visit(field), status.ok()) && ...); },
             Fields<R>::kList);
  return status;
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

engine::Status BadValue(const pugi::xml_node& node, std::string_view what, std::string_view text) {
  return engine::Failure(UpdateDocCode::kBadValue, std::string(what) + " of <" + node.name() +
                                                       "> is not a number: \"" + std::string(text) +
                                                       "\"");
}

template <class R>
engine::Status ReadRecord(const pugi::xml_node& node, R& record);

template <class R>
struct FieldReader {
  const pugi::xml_node& node;
  R& record;

  engine::Status operator()(const TextAttribute<R>& field) const {
    if (const pugi::xml_attribute attribute = node.attribute(field.name)) {
      record.*field.member = std::string(attribute.value());
    }
    return engine::Status::Ok();
  }
  template <class T>
  engine::Status operator()(const NumberAttribute<R, T>& field) const {
    const pugi::xml_attribute attribute = node.attribute(field.name);
    if (!attribute) return engine::Status::Ok();
    const auto value = ParseInteger<T>(attribute.value());
    if (!value) {
      return BadValue(node, "attribute \"" + std::string(field.name) + "\"", attribute.value());
    }
    record.*field.member = *value;
    return engine::Status::Ok();
  }
  template <class T>
  engine::Status operator()(const NumberElement<R, T>& field) const {
    const pugi::xml_node child = node.child(field.name);
    if (!child) return engine::Status::Ok();
    const std::string text = ElementText(child);
    const auto value = ParseInteger<T>(text);
    if (!value) return BadValue(node, "<" + std::string(field.name) + ">", text);
    record.*field.member = *value;
    return engine::Status::Ok();
  }
  engine::Status operator()(const TextElement<R>& field) const {
    if (const pugi::xml_node child = node.child(field.name)) {
      record.*field.member = ElementText(child);
    }
    return engine::Status::Ok();
  }
  template <class C>
  engine::Status operator()(const ChildRecord<R, C>& field) const {
    const pugi::xml_node child = node.child(field.name);
    if (!child) return engine::Status::Ok();
    return ReadRecord(child, (record.*field.member).emplace());
  }
  template <class C>
  engine::Status operator()(const RecordList<R, C>& field) const {
    for (const pugi::xml_node child : node.children(field.name)) {
      if (auto status = ReadRecord(child, (record.*field.member).emplace_back()); !status) {
        return status;
      }
    }
    return engine::Status::Ok();
  }
};

template <class R>
engine::Status ReadRecord(const pugi::xml_node& node, R& record) {
  return ForEachField<R>(FieldReader<R>{node, record});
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

template <class R>
void WriteRecord(pugi::xml_node& node, const R& record);

void AddTextElement(pugi::xml_node& parent, const char* name, std::string_view text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

template <class R>
struct FieldWriter {
  pugi::xml_node& node;
  const R& record;

  engine::Status operator()(const TextAttribute<R>& field) const {
    if (const auto& text = record.*field.member) {
      node.append_attribute(field.name).set_value(text->c_str());
    }
    return engine::Status::Ok();
  }
  template <class T>
  engine::Status operator()(const NumberAttribute<R, T>& field) const {
    node.append_attribute(field.name).set_value(record.*field.member);
    return engine::Status::Ok();
  }
  template <class T>
  engine::Status operator()(const NumberElement<R, T>& field) const {
    AddTextElement(node, field.name, std::to_string(record.*field.member));
    return engine::Status::Ok();
  }
  engine::Status operator()(const TextElement<R>& field) const {
    AddTextElement(node, field.name, record.*field.member);
    return engine::Status::Ok();
  }
  template <class C>
  engine::Status operator()(const ChildRecord<R, C>& field) const {
    if (const auto& child = record.*field.member) {
      pugi::xml_node element = node.append_child(field.name);
      WriteRecord(element, *child);
    }
    return engine::Status::Ok();
  }
  template <class C>
  engine::Status operator()(const RecordList<R, C>& field) const {
    for (const C& child : record.*field.member) {
      pugi::xml_node element = node.append_child(field.name);
      WriteRecord(element, child);
    }
    return engine::Status::Ok();
  }
};

template <class R>
void WriteRecord(pugi::xml_node& node, const R& record) {
  (void)ForEachField<R>(FieldWriter<R>{node, record});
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

// The fields with a number, in list order: texts length-delimited and left out when absent,
// lists as repeated embedded messages.
template <class R>
std::string ProtoBytes(const R& record) {
  std::string out;
  (void)ForEachField<R>([&](const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, TextAttribute<R>>) {
      if (field.number > 0 && record.*field.member)
        PutBytes(out, field.number, *(record.*field.member));
    } else if constexpr (requires { field.number; }) {
      if (field.number > 0) {
        for (const auto& child : record.*field.member)
          PutBytes(out, field.number, ProtoBytes(child));
      }
    }
    return engine::Status::Ok();
  });
  return out;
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

std::string ServerZoneList::ToProtoBytes() const { return ProtoBytes(*this); }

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
