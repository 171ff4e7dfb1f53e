// InstallData: the first-install copy. It puts the resources that ship inside the application
// package into the writable bundle folder: the packaged 7z archive "<BundleFolder>.7z" is copied
// out of the package (update::Platform().copyAFile) to ResourcesPath::localBundlePathZip, checked
// for free space first, unpacked on a worker thread into the staging folder while the progress
// shows on the update screen, and switched in with the packaged versions ("ClientVersionKey",
// "ResVersionKey") through StagedInstall, so a process killed at any moment leaves either the
// previous state (and the copy runs again) or the whole packaged version. Then its completion
// runs once.
//
// A failed unpack, or an archive without a readable "filelist.txt", records nothing: the copy and
// the staging folder are removed and a dialog offers to try again (or to quit) with code -22522,
// so the flow never waits on a copy that cannot end.
//
// Main thread only; the unpack's worker never calls into this component. After the extraction the
// same worker checks the staged files and commits and switches them in, and a second worker
// removes what is left once the recorded versions are saved, so no frame carries the file work;
// the frames only poll. The component lives on the controller's scene object; the engine owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "update/unpack_job.h"

namespace update {

class InstallData : public engine::MonoBehaviour {
 public:
  using VOIDDeglate = std::function<void()>;

  // The least free-space figure (in the platform plugin's unit) the copy needs.
  static constexpr std::int64_t kMinFreeSpace = 500;

  // Called once, then cleared.
  VOIDDeglate OnInstallComplete;

  // Starts the routine Install (nothing in the flow calls it).
  void BeginInstall(bool isCopyFile);
  // Starts CopyAllFile on this component and ends; the argument has no effect.
  engine::Routine Install(bool isCopyFile);
  // The copy, unpack and switch; the argument has no effect.
  engine::Routine CopyAllFile(bool copyFile);
  // Records the packaged versions as installed and runs the completion.
  void FullClientCopyEnd();
  // Files in the archive (the extractor's archive information).
  static int GetFilesNum(const std::string& archivePath);
  // The free-space figure is at least kMinFreeSpace.
  static bool IsEnoughSpace();
  // The free-space figure is above 0 and at least `size` (nothing in the flow calls it).
  static bool IsEnoughSpace(std::int64_t size);
  // Creates the target folder, recreates every sub-folder of the source under it and copies every
  // file with the studio plugin's copy (Platform().copyAFile), back-slashes of the source paths
  // turned into slashes. Links are not followed. Nothing in the flow calls it.
  static void DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName);

  void OnDestroy() override;

  // Tests only: the running unpack (null when none).
  const UnpackJob* UnpackJobForTesting() const { return m_Unpack.get(); }

 private:
  void Failed(const std::string& why, bool discardStaged = true);

  std::unique_ptr<UnpackJob> m_Unpack;
};

}  // namespace update
