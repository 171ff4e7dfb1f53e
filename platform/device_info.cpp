#include "platform/device_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdint>
#include <string_view>

#include "engine/application.h"
#include "platform/plugin_tool.h"

namespace platform {

DeviceInfo& DeviceInfo::instance() {
  static DeviceInfo info;
  return info;
}

std::optional<std::string> DeviceInfo::GetIP() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    const std::uint32_t host = ntohl(in->sin_addr.s_addr);
    const bool multicast = (host >> 28) == 0xE;
    if (multicast || host == 0 || host == 0xFFFFFFFFu) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

void DeviceInfo::GetIPType(const std::string& serverIp, const std::vector<std::string>&,
                           std::string& newServerIp, IPType& ipType) const {
  newServerIp = serverIp;
  ipType = IPType::IPv4;
}

float DeviceInfo::GetBatLevel() const { return PluginTool::instance().GetBatLevel(); }

std::string DeviceInfo::GetSystemInfo() const {
  return deviceModel() + "-" + netWork() + "-" + OperatingSystem();
}

std::string DeviceInfo::netWork() const {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
      return "23G";
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      return "WIFI";
    case engine::NetworkReachability::NotReachable:
      break;
  }
  return "None";
}

std::string DeviceInfo::generation() const { return deviceModel(); }
std::string DeviceInfo::deviceModel() const { return engine::SystemInfo::deviceModel(); }
std::string DeviceInfo::OperatingSystem() const { return engine::SystemInfo::operatingSystem(); }

std::string DeviceInfo::resolution() const {
  return std::to_string(engine::Screen::width()) + "_" + std::to_string(engine::Screen::height());
}

int DeviceInfo::internetReachability() const {
  return static_cast<int>(engine::Application::internetReachability());
}

std::optional<std::string> DeviceInfo::getOSVersion() const {
  return OSVersionOf(OperatingSystem());
}

std::optional<std::string> DeviceInfo::OSVersionOf(const std::string& operatingSystem) {
  std::string lower = operatingSystem;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  constexpr std::string_view kAndroid = "android os";
  if (lower.find(kAndroid) == std::string::npos) return std::nullopt;
  // Index 10 is just past "android os"; a '/' before it does not end the version.
  const std::size_t start = kAndroid.size();
  const std::size_t stop = lower.find('/', start);
  return lower.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

std::string DeviceInfo::GetPhoneSign() const { return PluginTool::instance().GetPhoneSign(false); }

}  // namespace platform
