// LoadWebVideoMgr: videos by URL, downloaded once into the persistent storage as
// "<persistent data>/<key>.mp4", where the key is the lower-case hex MD5 of the URL's UTF-8
// bytes. A caller gets the key (not the path) once the file is there: at once when it is, else
// when the one download of that URL ends; callers that ask while it runs wait for the same
// download and are answered in the order they asked.
//
// Files are written whole or not at all (a download is written beside its file and then moved
// into place), and an empty file is not taken for a video: it is downloaded again. A download
// that fails is logged and answers its waiting callbacks with an empty key, so that they learn of
// the failure; the URL's next request downloads again. Nothing limits, expires or deletes files.
//
// Main thread only (downloads are routines of the manager's object). A component singleton owned
// by the engine.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "foundation/component_singleton.h"

namespace widgets {

class LoadWebVideoMgr : public foundation::ComponentSingleton<LoadWebVideoMgr> {
 public:
  using LoadEnd = std::function<void(const std::string& key)>;

  // The callback (may be empty) gets the URL's key once its file is there ("" when the download
  // failed).
  void LoadVideo(const std::string& url, LoadEnd callback);
  static void S_LoadVideo(const std::string& url, LoadEnd callback);
  // The persistent data folder, made when missing.
  static std::string GetLocalPath();
  // The key of a text: MD5 of its UTF-8 bytes, 32 lower-case hex digits.
  static std::string EncryptString(std::string_view text);
  // The video file of a URL.
  static std::string VideoFileOf(const std::string& url);
  // Writes the URL's video file whole; false (after an error line) when it cannot.
  static bool Save2LocalPath(const std::string& url, std::string_view bytes);
  // Answers the URL's waiting callbacks with `key`, in the order they asked, and forgets them.
  void LoadedVideoHandler(const std::string& url, const std::string& key);

  // Inspection for tests and tools.
  bool IsLoading(const std::string& url) const { return loadFuncs.contains(url); }

 protected:
  void OnInit() override { loadFuncs.clear(); }
  void OnRelease() override { loadFuncs.clear(); }

 private:
  engine::Routine DownloadFile(std::string url);

  std::map<std::string, std::vector<LoadEnd>> loadFuncs;
};

}  // namespace widgets
