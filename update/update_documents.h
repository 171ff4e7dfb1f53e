// The start-up's XML documents and their lookups: the packaged version file (ResVersion), the
// update-control document the HTTP server hands out (UpdateControl with its version rules and
// download addresses), the readme of an update package (ReadMeFile) and the server and zone list
// (ServerZoneList with ZoneInfo and ServerInfo); XmlConfigManager reads and writes them.
//
// Reading: a record maps to an element, its fields to child elements or attributes by name, a list
// to a repeated element; anything else in the document is ignored. Typed fields (the version
// file's numbers, the readme's sizes, the "version" attribute of "update_control") must hold their
// number or the document fails to read; the number attributes of the update-control document and
// of the server list are kept as texts and read on demand by ReadNumber (0 for an empty text, a
// text that is not a number or that overflows an int).
//
// Bounds: a document text longer than XmlConfigManager::kMaxDocumentBytes is refused before it is
// parsed, so no document holds more entries than fit in that many bytes. Reading never recurses
// into the text (the records have a fixed depth).
//
// Resource steps: a "res_info" of "resource_version" must lead to a newer version; the first step
// from the installed version that does not (a cycle such as 5 -> 5, or 7 -> 3) is logged and
// answered as no step (-1), so a caller that installs the step and asks again always ends.
//
// Plain records and functions; any thread may read a record it owns (the lookups log through the
// engine's log, which any thread may use). Records are values owned by whoever read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace update {

// The documents' failure codes (0 is success).
enum class UpdateDocCode : int {
  kOk = 0,
  kEmpty = 1,      // an empty text
  kTooLarge = 2,   // a text or file longer than kMaxDocumentBytes
  kMalformed = 3,  // not one well-formed XML document (the message names the place)
  kWrongRoot = 4,  // the root element is not the record's
  kBadValue = 5,   // a typed element or attribute does not hold its number
  kFileError = 6,  // a file could not be opened, read or written
};

// "success", "empty document", ...; "unknown update document code" for other values.
std::string_view CodeText(UpdateDocCode code);

// The reading rule of the number texts: an empty text gives 0; otherwise the decimal value of the
// text (optional sign, surrounding blanks allowed); a text that is not a number or that overflows
// a 32-bit int gives 0.
int ReadNumber(std::string_view text);
int ReadNumber(const std::optional<std::string>& text);

// The packaged version file "conf/res_version.xml" (root "ResVersion").
struct ResVersion {
  static constexpr std::string_view kRootName = "ResVersion";

  int Major = 1;
  int Minor = 0;
  int Resource = 0;
  std::string Release;

  // Major * 10000000 + Minor * 10000 + Resource: the resource version. The arithmetic wraps
  // like 32-bit two's complement numbers (never undefined) for versions too large for an int.
  int ResVersionInt() const;
  // "{Major}.{Minor}.{Resource}".
  std::string ResVersionTxt() const;
  // Major * 1000 + Minor: the application version (wrapping likewise).
  int AppVersionInt() const;
  // "{Major}.{Minor}".
  std::string AppVersionTxt() const;
};

// The update-control document (root "update_control").
class UpdateControl {
 public:
  static constexpr std::string_view kRootName = "update_control";

  enum class EControlCode : int {
    CC_UpdateList = 0,
    CC_AppCanUpgrade = 1,
    CC_AppForceUpgrade = 2,
    CC_None = 3,
  };

  // "version_info": the rules for one application version.
  struct VersionInfo {
    std::optional<std::string> m_ClientVersion;  // "client_version"
    std::optional<std::string> m_IsForce;        // "is_force"
    std::optional<std::string> m_DataVersion;    // "data_version"
    std::optional<std::string> m_DataAddr;       // "data_addr"

    // An application version (Major * 1000 + Minor).
    int ClientVersion() const { return ReadNumber(m_ClientVersion); }
    // False only for the text "0"; true when it is absent, empty or anything else.
    bool IsForce() const;
    // The server's resource version for this application version.
    int DataVersion() const { return ReadNumber(m_DataVersion); }
  };

  // "available".
  struct Available {
    std::optional<std::string> m_ClientTopVersion;  // "client_top"
    std::optional<std::string> m_CheckVersion;      // "check_version"
    std::vector<VersionInfo> m_VersionInfoList;     // "version_info", repeated

    int ClientTopVersion() const { return ReadNumber(m_ClientTopVersion); }
    int CheckVersion() const { return ReadNumber(m_CheckVersion); }
    // DataVersion of the first entry for clientVersion; -1 when none matches.
    int GetDataVersion(int clientVersion) const;
    // IsForce of the first entry for clientVersion; true when none matches.
    bool IsForceUpgradeApp(int clientVersion) const;
  };

  // "res_info": one step from an installed resource version to a newer one.
  struct ResourceVersionInfo {
    std::optional<std::string> m_FromVersion;  // "from_version"
    std::optional<std::string> m_ToVersion;    // "to_version"
    // "sha256": the SHA-256 of the step's archive as hex digits, when the document vouches for
    // it (update/package_digest.h).
    std::optional<std::string> m_Sha256;

    int FromVersion() const { return ReadNumber(m_FromVersion); }
    int ToVersion() const { return ReadNumber(m_ToVersion); }
  };

  // "resource_version" and "cdn_version".
  struct ResourceVersion {
    std::vector<ResourceVersionInfo> m_ResourceVersionInfoList;  // "res_info", repeated

    // ToVersion of the first entry whose FromVersion is curVersion; -1 when none matches.
    int GetResUpgradeVersion(int curVersion) const;
  };

  // "version_control".
  struct VersionControl {
    std::optional<Available> m_Available;         // "available"
    std::optional<ResourceVersion> m_ResVersion;  // "resource_version": the package steps
    std::optional<ResourceVersion> m_CdnVersion;  // "cdn_version": the CDN file-list versions
  };

  // "platform": the application's download address for one platform.
  struct Platform {
    std::optional<std::string> m_PlatformKey;   // "key"
    std::optional<std::string> m_DownloadAddr;  // "addr"
  };

  // "client_download".
  struct ClientDownload {
    std::vector<Platform> m_PlatformList;  // "platform", repeated

    // The entry whose key is platfomKey, found at once; else the last "default" entry, whose
    // stored address has "{0}" replaced by platfomKey (every occurrence); none without either.
    // The pointer borrows the list.
    Platform* GetPlatform(std::string_view platfomKey);
  };

  int m_FileVersion = 0;                           // attribute "version"
  std::optional<VersionControl> m_VersionControl;  // "version_control"
  std::optional<ClientDownload> m_ClientDownload;  // "client_download"

  // The document of an answer's text; none for an empty text or a text that does not read as
  // the document (engine warning "Load update_control failed ! " followed by the reason).
  static std::optional<UpdateControl> Load(std::string_view text);

  // Forgets the cached platform entry.
  void Reset() { m_PlatformInfo.reset(); }
  // The first platform entry, cached on first use (its key is not looked at); none without
  // "client_download" or without entries. The pointer borrows this record.
  const Platform* GetPlatformInfo();
  // "addr" of GetPlatformInfo; empty without one.
  std::string GetAppAddr();

  // gwId is not used. Without "version_control" or "available": the engine line
  // "m_VersionControl == null || m_VersionControl.m_Available == null" and -1.
  int GetDataVersionBygwId(int clientVersion, int gwId) const;
  // CC_AppForceUpgrade when "available" says so for clientVersion (also when it lists no entry
  // for it), otherwise CC_None.
  EControlCode GetAppControl(int clientVersion) const;
  // The package step from curVersion; -1 without a step, and -1 (with an engine warning) for a
  // step that does not lead to a newer version.
  int GetResUpgradeVersion(int curVersion) const;
  // The CDN file-list version for curVersion; -1 without one.
  int GetCdnResVersion(int curVersion) const;
  // "data_addr" of the first entry for curAppVersion; empty without one.
  std::string GetResRootPath(int curAppVersion) const;
  // Root of appVersion, "/" (unless the root is empty or ends with "/"), the step target of
  // resVersion in decimal.
  std::string GetZipDataPath(int appVersion, int resVersion) const;
  // "{ZipDataPath}/{BundleFolder}.7z".
  std::string GetZipDataAddr(int appVersion, int resVersion) const;
  // "{ZipDataPath}/readme.xml".
  std::string GetReadmeFileAddr(int appVersion, int resVersion) const;
  // Root of appVersion, "/" by the same rule, the CDN version of resVersion in decimal.
  std::string GetCdnDataPath(int appVersion, int resVersion) const;
  // Root of clientVersion made to end in "/", the data version, "/", the bundle folder name.
  std::string GetDataAddr(int clientVersion, int gwId) const;

 private:
  std::optional<std::size_t> m_PlatformInfo;  // index of the cached entry
};

// The readme of an update package (root "ReadMeFile").
struct ReadMeFile {
  static constexpr std::string_view kRootName = "ReadMeFile";

  std::uint32_t zipSize = 0;  // "zipSize": bytes of the package file
  std::uint32_t crc = 0;      // "crc": CRC-32 of the package file
};

// "server" of a zone.
struct ServerInfo {
  std::optional<std::string> m_ServerId;   // "srv_id", field 1
  std::optional<std::string> m_GatewayId;  // "gw_id", field 2
  std::optional<std::string> m_ShardId;    // "shard_id", field 3
  std::optional<std::string> m_SrvState;   // "state", field 4
  std::optional<std::string> m_SrvName;    // "name", field 5
  std::optional<std::string> m_LoginAddr;  // "login", field 6
  std::optional<std::string> m_NewsAddr;   // "news_addr", field 7
  std::optional<std::string> m_GameID;     // "game_id", field 8

  // The number properties log a text that is not a number as an engine warning.
  int ServerId() const;
  int GatewayId() const;
  int ShardId() const;
  int SrvState() const;
};

// "zone" of the server list.
struct ZoneInfo {
  std::optional<std::string> m_ZoneId;    // "id", field 1
  std::optional<std::string> m_ZoneName;  // "name", field 2
  std::optional<std::string> m_ZoneType;  // "type", field 3
  std::vector<ServerInfo> m_ServerInfo;   // "server", repeated, field 4

  int ZoneId() const;
  int ZoneType() const;
};

// The server and zone list (root "server_list").
struct ServerZoneList {
  static constexpr std::string_view kRootName = "server_list";

  std::optional<std::string> m_ListVersion;    // "version", field 1
  std::optional<std::string> m_RandomCount;    // "random_count", field 2
  std::optional<std::string> m_AllSrvClosed;   // "all_closed", field 3
  std::optional<std::string> m_LoginAddr;      // "login", field 4
  std::optional<std::string> m_NewsAddr;       // "news_addr", field 5
  std::optional<std::string> m_CloudDataAddr;  // "cloud_data_addr", field 6
  std::vector<ZoneInfo> m_ZoneList;            // "zone", repeated, field 7
  std::optional<std::string> m_GatewayId;      // "gw_id", field 8

  // None for an empty text or a text that does not read as the list (the reason as an engine
  // warning).
  static std::optional<ServerZoneList> Load(std::string_view text);

  int ListVersion() const;
  int RandomCount() const;
  int AllSrvClosed() const;
  std::string ActiveLoginAddr() const { return m_LoginAddr.value_or(std::string()); }
  std::string ActiveNewsAddr() const { return m_NewsAddr.value_or(std::string()); }
  int GatewayId() const;
  int ActiveGatewayId() const { return GatewayId(); }

  // The byte form: the Protocol Buffers encoding with the field numbers above; every text field
  // length-delimited and left out when absent, the zones and servers as repeated embedded
  // messages in list order.
  std::string ToProtoBytes() const;
};

// Reads and writes the records above as XML documents.
class XmlConfigManager {
 public:
  // No document the start-up reads comes near this; larger texts and files are refused unread.
  static constexpr std::size_t kMaxDocumentBytes = 1 << 20;

  // The UTF-8 text of the bytes; when there are at least 4 bytes and they begin with a UTF-8
  // byte-order mark (0xEF 0xBB 0xBF), the text of the bytes after it.
  static std::string GetUTF8String(std::span<const std::uint8_t> bytes);

  // The record of a document text (a leading byte-order mark is dropped). Failures: kEmpty,
  // kTooLarge, kMalformed (with the line and column), kWrongRoot, kBadValue (naming the node).
  template <class T>
  static engine::Result<T> GetXmlByStringText(std::string_view text);
  // The same over bytes.
  template <class T>
  static engine::Result<T> GetXmlByArrayByte(std::span<const std::uint8_t> bytes);
  // The record of a file; a failure's message begins "Xml Parse Error At '{path}:{line},{column}'"
  // when the place of the fault is known.
  template <class T>
  static engine::Result<T> GetXmlFromFile(const std::string& path);
  // The document text of a record: an XML declaration, then the record's elements and attributes
  // without namespace declarations.
  template <class T>
  static std::string WriteToXmlString(const T& object);
  // The same text into a newly created (or truncated) file.
  template <class T>
  static engine::Status SaveToXmlFile(const T& object, const std::string& fileName);
};

}  // namespace update
