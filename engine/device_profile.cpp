#include "engine/device_profile.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json_parse.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Quoted(std::string_view text) {
  std::string out = "'";
  out.append(text);
  out += "'";
  return out;
}

// An absolute, lexically normal folder without a trailing separator.
std::string NormalFolder(const std::string& folder, const std::string& base) {
  fs::path p(folder);
  if (p.is_relative()) {
    if (!base.empty()) {
      p = fs::path(base) / p;
    } else {
      std::error_code ec;
      fs::path absolute = fs::absolute(p, ec);
      if (!ec) p = absolute;
    }
  }
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string WorkingFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

bool ParseWhole(std::string_view text, int64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseWhole(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// --- profile sections -------------------------------------------------------------------------

Status Invalid(std::string message) {
  return Failure(LaunchCode::kProfileInvalid, std::move(message));
}

Status BadCommandLine(std::string message) {
  return Failure(LaunchCode::kBadCommandLine, std::move(message));
}

Status TypeError(std::string_view section, std::string_view key, std::string_view wanted) {
  std::string out(section);
  out += ".";
  out.append(key);
  out += " must be ";
  out.append(wanted);
  return Invalid(std::move(out));
}

bool ReadInt(const json& value, int& out) {
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  return false;
}

template <class Facts>
using FieldRef = std::variant<std::string Facts::*, int Facts::*, bool Facts::*, float Facts::*>;

template <class Facts>
struct Field {
  std::string_view name;
  FieldRef<Facts> member;
};

// Stores `value` into the field; fails when its type is wrong.
template <class Facts>
Status Assign(std::string_view section, const Field<Facts>& field, const json& value,
              Facts& facts) {
  return std::visit(
      [&](auto member) -> Status {
        using T = std::remove_reference_t<decltype(facts.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (!value.is_string()) return TypeError(section, field.name, "a string");
          facts.*member = value.get<std::string>();
        } else if constexpr (std::is_same_v<T, int>) {
          if (!ReadInt(value, facts.*member))
            return TypeError(section, field.name, "an integer within the range of int");
        } else if constexpr (std::is_same_v<T, bool>) {
          if (!value.is_boolean()) return TypeError(section, field.name, "true or false");
          facts.*member = value.get<bool>();
        } else {
          // The parser gives finite numbers only; past FLT_MAX a float cannot hold them.
          if (!value.is_number() || std::fabs(value.get<double>()) > FLT_MAX)
            return TypeError(section, field.name, "a number within the range of float");
          facts.*member = static_cast<float>(value.get<double>());
        }
        return Status::Ok();
      },
      field.member);
}

const std::vector<Field<SystemInfoFacts>>& SystemInfoFields() {
  using F = SystemInfoFacts;
  static const std::vector<Field<F>> fields{
      {"deviceModel", &F::deviceModel},
      {"deviceName", &F::deviceName},
      {"deviceUniqueIdentifier", &F::deviceUniqueIdentifier},
      {"operatingSystem", &F::operatingSystem},
      {"processorType", &F::processorType},
      {"processorCount", &F::processorCount},
      {"processorFrequency", &F::processorFrequency},
      {"systemMemorySize", &F::systemMemorySize},
      {"graphicsDeviceName", &F::graphicsDeviceName},
      {"graphicsDeviceID", &F::graphicsDeviceID},
      {"graphicsDeviceType", &F::graphicsDeviceType},
      {"graphicsDeviceVendor", &F::graphicsDeviceVendor},
      {"graphicsDeviceVendorID", &F::graphicsDeviceVendorID},
      {"graphicsDeviceVersion", &F::graphicsDeviceVersion},
      {"graphicsMemorySize", &F::graphicsMemorySize},
      {"graphicsMultiThreaded", &F::graphicsMultiThreaded},
      {"graphicsShaderLevel", &F::graphicsShaderLevel},
      {"maxTextureSize", &F::maxTextureSize},
      {"npotSupport", &F::npotSupport},
      {"supportsImageEffects", &F::supportsImageEffects},
      {"supportsInstancing", &F::supportsInstancing},
      {"supportsRawShadowDepthSampling", &F::supportsRawShadowDepthSampling},
      {"supportsRenderTextures", &F::supportsRenderTextures},
      {"supportsShadows", &F::supportsShadows},
      {"batteryLevel", &F::batteryLevel},
      {"batteryStatus", &F::batteryStatus},
  };
  return fields;
}

const std::vector<Field<ApplicationFacts>>& ApplicationFields() {
  using F = ApplicationFacts;
  static const std::vector<Field<F>> fields{
      {"runInBackground", &F::runInBackground},
      {"targetFrameRate", &F::targetFrameRate},
      {"version", &F::version},
      {"identifier", &F::identifier},
      {"productName", &F::productName},
      {"systemLanguage", &F::systemLanguage},
      {"screenWidth", &F::screenWidth},
      {"screenHeight", &F::screenHeight},
      {"safeAreaX", &F::safeAreaX},
      {"safeAreaY", &F::safeAreaY},
      {"safeAreaWidth", &F::safeAreaWidth},
      {"safeAreaHeight", &F::safeAreaHeight},
  };
  return fields;
}

template <class Facts>
const Field<Facts>* FindField(const std::vector<Field<Facts>>& fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.name == key) return &f;
  return nullptr;
}

Status ReadApplication(const json& section, const std::string& base, ApplicationFacts& app) {
  constexpr std::string_view kSection = "Application";
  for (const auto& [key, value] : section.items()) {
    if (key == "platform") {
      auto platform =
          value.is_string() ? ParseRuntimePlatform(value.get<std::string>()) : std::nullopt;
      if (!platform)
        return TypeError(kSection, key, "a platform name such as \"Android\" or \"LinuxPlayer\"");
      app.platform = *platform;
    } else if (key == "internetReachability") {
      auto reach =
          value.is_string() ? ParseNetworkReachability(value.get<std::string>()) : std::nullopt;
      if (!reach)
        return TypeError(kSection, key,
                         "\"NotReachable\", \"ReachableViaCarrierDataNetwork\" or "
                         "\"ReachableViaLocalAreaNetwork\"");
      app.internetReachability = *reach;
    } else if (key == "dataPath" || key == "persistentDataPath" || key == "temporaryCachePath") {
      if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return TypeError(kSection, key, "a folder name");
      std::string folder = NormalFolder(value.get<std::string>(), base);
      if (key == "dataPath") {
        app.dataPath = std::move(folder);
      } else if (key == "persistentDataPath") {
        app.persistentDataPath = std::move(folder);
      } else {
        app.temporaryCachePath = std::move(folder);
      }
    } else if (const auto* field = FindField(ApplicationFields(), key)) {
      if (Status assigned = Assign(kSection, *field, value, app); !assigned) return assigned;
    } else {
      return Invalid("unknown key Application." + key);
    }
  }
  return Status::Ok();
}

Status ReadSystemInfo(const json& section, SystemInfoFacts& info) {
  for (const auto& [key, value] : section.items()) {
    const auto* field = FindField(SystemInfoFields(), key);
    if (!field) return Invalid("unknown key SystemInfo." + key);
    if (Status assigned = Assign(std::string_view("SystemInfo"), *field, value, info); !assigned)
      return assigned;
  }
  return Status::Ok();
}

// The file's bytes; fails (kProfileUnreadable) with why it cannot be read, or (kProfileInvalid)
// when it is larger than kMaxProfileBytes (reading stops one buffer past the bound).
Result<std::string> ReadFile(const std::string& file) {
  auto unreadable = [](std::string why) {
    return Failure(LaunchCode::kProfileUnreadable, std::move(why));
  };
  std::error_code ec;
  if (fs::is_directory(file, ec)) return unreadable("is a folder, not a file");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return unreadable(std::strerror(errno));
  std::string text;
  char buffer[8192];
  size_t n;
  while (text.size() <= kMaxProfileBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  int readErrno = errno;
  std::fclose(f);
  if (failed) return unreadable(std::strerror(readErrno));
  if (text.size() > kMaxProfileBytes)
    return Invalid("larger than " + std::to_string(kMaxProfileBytes) + " bytes");
  return text;
}

std::string DefaultPersistentFolder(const std::string& productName) {
  std::string product = productName.empty() ? std::string("pokerclient") : productName;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return NormalFolder(std::string(xdg) + "/" + product, {});
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return NormalFolder(std::string(home) + "/.local/share/" + product, {});
  return NormalFolder("persistent", WorkingFolder());
}

}  // namespace

std::string_view CommandLineUsage() {
  return "usage: pokerclient [options]\n"
         "  --data DIR      persistent folder (settings, caches, downloads)\n"
         "  --app DIR       packaged application folder\n"
         "  --profile FILE  device profile (JSON): device facts and setting overrides\n"
         "  --frames N      run N frames, then quit\n"
         "  --seconds S     run S seconds, then quit\n"
         "  --fps N         target frame rate\n"
         "  --help          show this text\n";
}

Status ParseCommandLine(std::span<const std::string_view> args, CommandLineOptions& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help") {
      out.help = true;
      continue;
    }
    bool known = arg == "--data" || arg == "--app" || arg == "--profile" || arg == "--frames" ||
                 arg == "--seconds" || arg == "--fps";
    if (!known) {
      if (arg.starts_with("-")) return BadCommandLine("unknown option " + Quoted(arg));
      return BadCommandLine("unexpected argument " + Quoted(arg));
    }
    if (i + 1 >= args.size() || args[i + 1].starts_with("--") || args[i + 1].empty())
      return BadCommandLine("option " + std::string(arg) + " needs a value");
    std::string_view value = args[++i];
    if (arg == "--data") {
      out.data = std::string(value);
    } else if (arg == "--app") {
      out.app = std::string(value);
    } else if (arg == "--profile") {
      out.profile = std::string(value);
    } else if (arg == "--frames") {
      int64_t n = 0;
      if (!ParseWhole(value, n) || n < 1)
        return BadCommandLine("option --frames needs a whole number of at least 1, not " +
                              Quoted(value));
      out.frames = n;
    } else if (arg == "--seconds") {
      double s = 0;
      if (!ParseWhole(value, s) || !std::isfinite(s) || s <= 0)
        return BadCommandLine("option --seconds needs a number of seconds above 0, not " +
                              Quoted(value));
      out.seconds = s;
    } else {
      int64_t n = 0;
      if (!ParseWhole(value, n) || n < 1 || n > std::numeric_limits<int>::max())
        return BadCommandLine("option --fps needs a whole number of at least 1, not " +
                              Quoted(value));
      out.fps = static_cast<int>(n);
    }
  }
  return Status::Ok();
}

Status ParseDeviceProfile(std::string_view jsonText, const std::string& baseFolder,
                          DeviceProfile& out) {
  Result<json> parsed = ParseJson(jsonText, kMaxProfileDepth);
  if (!parsed) return Invalid(parsed.message());
  json& document = *parsed;
  if (!document.is_object()) return Invalid("the profile must be a JSON object");
  if (auto it = document.find("Application"); it != document.end()) {
    if (!it->is_object()) return Invalid("Application must be an object");
    if (Status read = ReadApplication(*it, baseFolder, out.application); !read) return read;
  }
  if (auto it = document.find("SystemInfo"); it != document.end()) {
    if (!it->is_object()) return Invalid("SystemInfo must be an object");
    if (Status read = ReadSystemInfo(*it, out.systemInfo); !read) return read;
  }
  out.application.settings = std::move(document);
  return Status::Ok();
}

Status LoadDeviceProfile(const std::string& file, DeviceProfile& out) {
  Result<std::string> text = ReadFile(file);
  if (!text && CodeOf<LaunchCode>(text.status()) == LaunchCode::kProfileInvalid)
    return Status(text.code(), "device profile " + file + ": " + text.message());
  if (!text)
    return Status(text.code(), "device profile " + file + " cannot be read: " + text.message());
  std::string base = fs::path(NormalFolder(file, {})).parent_path().string();
  if (Status parsed = ParseDeviceProfile(*text, base, out); !parsed)
    return Status(parsed.code(), "device profile " + file + ": " + parsed.message());
  return Status::Ok();
}

Status ResolveLaunchConfig(std::span<const std::string_view> args, LaunchConfig& out) {
  out = LaunchConfig{};
  if (Status parsed = ParseCommandLine(args, out.options); !parsed) return parsed;
  if (out.options.help) return Status::Ok();
  if (out.options.profile) {
    if (Status loaded = LoadDeviceProfile(*out.options.profile, out.profile); !loaded)
      return loaded;
  }
  ApplicationFacts& app = out.profile.application;
  if (out.options.app) app.dataPath = NormalFolder(*out.options.app, {});
  if (out.options.data) app.persistentDataPath = NormalFolder(*out.options.data, {});
  if (out.options.fps) app.targetFrameRate = *out.options.fps;
  if (app.dataPath.empty()) app.dataPath = WorkingFolder();
  if (app.persistentDataPath.empty())
    app.persistentDataPath = DefaultPersistentFolder(app.productName);
  if (app.temporaryCachePath.empty()) app.temporaryCachePath = app.persistentDataPath + "/cache";
  return Status::Ok();
}

std::string_view CodeText(LaunchCode code) {
  switch (code) {
    case LaunchCode::kOk:
      return "success";
    case LaunchCode::kBadCommandLine:
      return "bad command line";
    case LaunchCode::kProfileUnreadable:
      return "device profile cannot be read";
    case LaunchCode::kProfileInvalid:
      return "device profile is not valid";
  }
  return "unknown launch code";
}

void ApplyLaunchConfig(const LaunchConfig& config) {
  Application::Configure(config.profile.application);
  SystemInfo::Configure(config.profile.systemInfo);
}

}  // namespace engine
