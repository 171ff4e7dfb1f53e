// DeviceInfo: texts that describe the device, for the game login request and the scripts: the IP
// address, the network kind, model, operating system and its Android version, the screen size and
// the battery (from the studio plugin).
//
// Main thread only. instance() is process-wide (made on first use) and holds no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class DeviceInfo {
 public:
  enum class IPType { IPv4, IPv6 };

  static DeviceInfo& instance();

  // The first IPv4 unicast address of the network interfaces, in the system's order; none when
  // there is none.
  std::optional<std::string> GetIP() const;
  // The server address as it is, as IPv4.
  void GetIPType(const std::string& serverIp, const std::vector<std::string>& serverPorts,
                 std::string& newServerIp, IPType& ipType) const;
  float GetBatLevel() const;  // the studio plugin's battery level
  // "<model>-<netWork>-<operating system>".
  std::string GetSystemInfo() const;
  // "None" without network, "23G" on a carrier network, "WIFI" on a local area network.
  std::string netWork() const;
  std::string generation() const;
  std::string deviceModel() const;
  std::string OperatingSystem() const;
  // "<width>_<height>" of the screen.
  std::string resolution() const;
  // The engine's reachability as its number.
  int internetReachability() const;
  // When the lower-cased operating-system text contains "android os", that text from index 10 up
  // to the first "/" from there (or to the end); else none.
  std::optional<std::string> getOSVersion() const;
  static std::optional<std::string> OSVersionOf(const std::string& operatingSystem);
  // The studio plugin's phone sign, without reading the IMEI.
  std::string GetPhoneSign() const;
  int GetIOSDeviceGeneration() const { return 0; }

 private:
  DeviceInfo() = default;
};

}  // namespace platform
