// Fuzzes the update documents: any bytes are read as the version file, the update-control
// document, a package readme and a server list. What reads is written back, its byte form made and
// its lookups asked; the resource steps are walked from every listed version, and a walk must end
// within as many steps as the document lists. Damaged input must read as nothing, with a code.
// The seeds in fuzz_corpus/update_document_fuzz are one document of each kind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/resources_setting.h"
#include "engine/log.h"
#include "update/update_documents.h"

namespace {

void Walk(const update::UpdateControl& control) {
  if (!control.m_VersionControl || !control.m_VersionControl->m_ResVersion) return;
  const auto& steps = control.m_VersionControl->m_ResVersion->m_ResourceVersionInfoList;
  for (const auto& start : steps) {
    int version = start.FromVersion();
    std::size_t taken = 0;
    for (int next = control.GetResUpgradeVersion(version); next != -1;
         next = control.GetResUpgradeVersion(version)) {
      if (++taken > steps.size()) __builtin_trap();  // the walk would not end
      version = next;
    }
    (void)control.GetZipDataAddr(start.FromVersion(), version);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Debug::SetEcho(false);
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android);
    return true;
  }();
  (void)ready;
  const std::span<const std::uint8_t> bytes(data, size);
  using update::XmlConfigManager;

  if (auto version = XmlConfigManager::GetXmlByArrayByte<update::ResVersion>(bytes)) {
    (void)version->ResVersionInt();
    (void)version->AppVersionTxt();
    (void)XmlConfigManager::GetXmlByStringText<update::ResVersion>(
        XmlConfigManager::WriteToXmlString(*version));
  }
  if (auto control = XmlConfigManager::GetXmlByArrayByte<update::UpdateControl>(bytes)) {
    Walk(*control);
    if (control->m_VersionControl && control->m_VersionControl->m_Available) {
      for (const auto& info : control->m_VersionControl->m_Available->m_VersionInfoList) {
        const int app = info.ClientVersion();
        (void)control->GetAppControl(app);
        (void)control->GetDataAddr(app, 0);
        (void)control->GetReadmeFileAddr(app, info.DataVersion());
        (void)control->GetCdnDataPath(app, info.DataVersion());
      }
    }
    (void)control->GetAppAddr();
    if (control->m_ClientDownload) (void)control->m_ClientDownload->GetPlatform("android");
    (void)update::UpdateControl::Load(XmlConfigManager::WriteToXmlString(*control));
  }
  if (auto readme = XmlConfigManager::GetXmlByArrayByte<update::ReadMeFile>(bytes)) {
    (void)XmlConfigManager::WriteToXmlString(*readme);
  }
  if (auto list = XmlConfigManager::GetXmlByArrayByte<update::ServerZoneList>(bytes)) {
    (void)list->ToProtoBytes();
    (void)list->ActiveGatewayId();
    for (const auto& zone : list->m_ZoneList) {
      (void)zone.ZoneId();
      for (const auto& server : zone.m_ServerInfo) (void)server.SrvState();
    }
    (void)XmlConfigManager::WriteToXmlString(*list);
  }
  return 0;
}
