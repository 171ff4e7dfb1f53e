#include "phone/studio_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/application.h"
#include "engine/gui_utility.h"
#include "phone/plugin_registry.h"

namespace phone {
namespace {

namespace fs = std::filesystem;
using R = engine::Result<PluginValue>;

// What the class keeps between calls: the packaged files listed by "BeginCopyDataFiles" and the
// screen brightness.
struct State {
  std::vector<std::string> copyList;
  int brightness = StudioPlugin::kStartBrightness;
};

bool IsText(const PluginArgs& args, size_t i) { return i < args.size() && args[i].is_string(); }

engine::Status BadArguments(std::string_view method) {
  return engine::Failure(PluginCode::kBadArguments, "bad arguments for " + std::string(method));
}

// A relative path below `root`; none for an empty, absolute or escaping one.
std::optional<fs::path> Below(const fs::path& root, const std::string& relative) {
  fs::path rel(relative);
  if (rel.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return root / rel;
}

fs::path Assets() { return fs::path(engine::Application::streamingAssetsPath()); }

std::int64_t FreeBytes(const fs::path& path) {
  std::error_code ec;
  auto info = fs::space(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(info.available);
}

// The regular files below a folder, as paths relative to `base`, sorted.
std::vector<std::string> FilesBelow(const fs::path& dir, const fs::path& base) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file(ec)) out.push_back(fs::relative(it->path(), base, ec).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Megabytes(int mb) { return std::to_string(mb); }

}  // namespace

void StudioPlugin::Install(PluginRegistry& registry) {
  using engine::Application;
  using engine::SystemInfo;
  const std::string cls(PluginRegistry::kStudioClass);
  auto state = std::make_shared<State>();
  auto none = [](const PluginArgs&) -> R { return PluginValue(); };
  auto value = [](auto fn) { return [fn](const PluginArgs&) -> R { return PluginValue(fn()); }; };
  auto reg = [&](std::string_view method, PluginRegistry::Method fn) {
    registry.Register(cls, method, std::move(fn));
  };

  reg("<init>", none);
  reg("Init", value([] { return true; }));
  reg("HasViberator", value([] { return Application::isMobilePlatform(); }));
  for (std::string_view m :
       {"HitHard", "InstallApk", "OpenUrl", "EnableLockScreen", "restartApplication"})
    reg(m, none);

  reg("DataExist", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("DataExist");
    auto path = Below(Application::persistentDataPath(), a[0].get<std::string>());
    std::error_code ec;
    return PluginValue(path && fs::is_directory(*path, ec));
  });
  reg("FileExist", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("FileExist");
    auto path = Below(Assets(), a[0].get<std::string>());
    std::error_code ec;
    return PluginValue(path && fs::is_regular_file(*path, ec));
  });
  reg("BeginCopyDataFiles", [state](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("BeginCopyDataFiles");
    auto dir = Below(Assets(), a[0].get<std::string>());
    state->copyList = dir ? FilesBelow(*dir, Assets()) : std::vector<std::string>();
    return PluginValue(static_cast<int>(state->copyList.size()));
  });
  reg("GetNeedCopyFileName", [state](const PluginArgs& a) -> R {
    if (a.empty() || !a[0].is_number_integer()) return BadArguments("GetNeedCopyFileName");
    const auto index = a[0].get<std::int64_t>();
    if (index < 0 || index >= static_cast<std::int64_t>(state->copyList.size()))
      return PluginValue("");
    return PluginValue(state->copyList[static_cast<size_t>(index)]);
  });
  reg("CopyAFile", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0) || !IsText(a, 1)) return BadArguments("CopyAFile");
    auto source = Below(Assets(), a[0].get<std::string>());
    if (!source) return PluginValue(false);
    fs::path target(a[1].get<std::string>());
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    bool ok = fs::copy_file(*source, target, fs::copy_options::overwrite_existing, ec);
    return PluginValue(ok && !ec);
  });
  reg("CopyAssets", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0) || !IsText(a, 1)) return BadArguments("CopyAssets");
    auto dir = Below(Assets(), a[0].get<std::string>());
    if (!dir) return PluginValue(false);
    std::error_code ec;
    fs::create_directories(a[1].get<std::string>(), ec);
    fs::copy(*dir, a[1].get<std::string>(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return PluginValue(!ec);
  });

  reg("GetCpuInfo", value([] { return SystemInfo::processorType(); }));
  reg("GetBundleId", value([] { return Application::identifier(); }));
  reg("GetBundleVersion", value([] { return Application::version(); }));
  reg("GetSDCardPath", value([] { return Application::persistentDataPath(); }));
  reg("GetSysPath", value([] { return Application::dataPath(); }));
  reg("GetSDFreeSize", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("GetSDFreeSize");
    return PluginValue(FreeBytes(a[0].get<std::string>()));
  });
  reg("GetFreeSize", value([] { return FreeBytes(Application::persistentDataPath()); }));
  reg("GetNetState", value([] {
        switch (Application::internetReachability()) {
          case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
            return 1;
          case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
            return 2;
          case engine::NetworkReachability::NotReachable:
            break;
        }
        return 0;
      }));
  reg("CopyTextToClipboard", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("CopyTextToClipboard");
    engine::GUIUtility::set_systemCopyBuffer(a[0].get<std::string>());
    return PluginValue();
  });
  reg("GetTextFromClipboard", value([] { return engine::GUIUtility::systemCopyBuffer(); }));

  reg("GetInstallAssetsSDCardSize", value([] {
        std::int64_t total = 0;
        std::error_code ec;
        for (const std::string& f : FilesBelow(Assets(), Assets()))
          total += static_cast<std::int64_t>(fs::file_size(Assets() / f, ec));
        return total;
      }));
  reg("GetTotalMemory", value([] { return Megabytes(SystemInfo::systemMemorySize()); }));
  reg("GetAvailMemory", value([] { return Megabytes(SystemInfo::systemMemorySize() / 2); }));
  reg("GetMemInfo", value([] {
        return Megabytes(SystemInfo::systemMemorySize() / 2) + "/" +
               Megabytes(SystemInfo::systemMemorySize());
      }));
  reg("setBrightness", [state](const PluginArgs& a) -> R {
    if (a.empty() || !a[0].is_number()) return BadArguments("setBrightness");
    state->brightness = a[0].get<int>();
    return PluginValue();
  });
  reg("getScreenBrightness",
      [state](const PluginArgs&) -> R { return PluginValue(state->brightness); });
  reg("GetBatLevel", value([] {
        float level = SystemInfo::batteryLevel();
        if (level < 0) return std::string();
        return std::to_string(std::lround(level * 100)) + "%";
      }));
  reg("AppIsInstall", [](const PluginArgs& a) -> R {
    if (!IsText(a, 0)) return BadArguments("AppIsInstall");
    const nlohmann::json* apps = Application::ProfileSetting("Device.installedApps");
    if (!apps || !apps->is_array()) return PluginValue(false);
    const std::string package = a[0].get<std::string>();
    return PluginValue(std::any_of(apps->begin(), apps->end(), [&](const nlohmann::json& app) {
      return app.is_string() && app.get<std::string>() == package;
    }));
  });
  reg("getPhoneSign", value([] { return SystemInfo::deviceUniqueIdentifier(); }));
}

}  // namespace phone
