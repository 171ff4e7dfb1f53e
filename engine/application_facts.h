// ApplicationFacts: the record of everything engine::Application answers, with the device
// profile's whole JSON document as its settings bag. A plain value; any thread may build one,
// Application::Configure (main thread) makes it the process's facts. Kept apart from
// engine/application.h so that only the code that builds or reads the record includes the JSON
// library.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/application.h"

namespace engine {

// The defaults are what an unconfigured process reports.
struct ApplicationFacts {
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string dataPath;
  std::string persistentDataPath;
  std::string temporaryCachePath;
  bool runInBackground = false;
  int sleepTimeout = SleepTimeout::SystemSetting;
  int targetFrameRate = -1;  // -1: no target set, the frame driver's own default applies
  std::string version = "1.0";
  std::string identifier;
  std::string productName = "pokerclient";
  std::string systemLanguage =
      "English";  // the language's name, e.g. "English", "ChineseSimplified"
  NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  // The screen in pixels and its safe area (the part no notch or rounded corner covers); a safe
  // area of width or height 0 or less is the whole screen.
  int screenWidth = 1080;
  int screenHeight = 1920;
  float safeAreaX = 0;
  float safeAreaY = 0;
  float safeAreaWidth = 0;
  float safeAreaHeight = 0;
  // The whole device profile document (an object; empty when there is none), read through
  // Application::ProfileSetting.
  nlohmann::json settings = nlohmann::json::object();
};

}  // namespace engine
