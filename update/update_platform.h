// UpdatePlatform: what the start-up and hot update use of the platform services, which sit above
// it: the account SDK's JSON POST, the studio plugin's packaged-file copy and look-up, the free
// disk space and the analytics log's login-process steps. The start-up composition fills it; an
// empty slot answers as the platform does without its plugin (a failed POST, no packaged file,
// no free space figure, no analytics).
//
// Main thread only. The functions are copied by value; callers never keep references into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/seam.h"

namespace update {

// The account SDK's answer to a POST: Code 10000 and Message "Net error" on any failure; Data is
// the reply's "data" object (null when it is not an object).
struct PostResult {
  int Code = 10000;
  std::string Message = "Net error";
  nlohmann::json Data;
};

struct UpdatePlatform {
  // YLNetwork.POST: posts the map (a JSON object: its values keep their types, so a number
  // goes as a number) as the JSON body and answers on the main thread.
  std::function<void(const std::string& url, const nlohmann::json& content,
                     std::function<void(const PostResult&)> handler)>
      post;
  // PluginTool.instance: makes the studio plugin's bridge (once; later calls change nothing).
  std::function<void()> pluginToolInstance;
  // PluginTool.CopyAFile: copies a packaged asset of the application package to a path.
  std::function<void(const std::string& source, const std::string& destination)> copyAFile;
  // PluginTool.AssetFileExist: whether the application package holds the file.
  std::function<bool(const std::string& path)> assetFileExist;
  // NativePluginTools.FreeDiskSize.
  std::function<std::int64_t()> freeDiskSize;
  // The platform's URL opener (the store page of an application upgrade).
  std::function<void(const std::string& url)> openURL;
  // BILog.SetLoginProcessBI (action, detail).
  std::function<void(const std::string& action, const std::string& detail)> setLoginProcessBI;
};

// The installed services, filled by the start-up composition.
inline engine::Seam<UpdatePlatform> platformServices{"update.platformServices"};
inline const UpdatePlatform& Platform() { return *platformServices; }

}  // namespace update
