// TempDir: a fresh folder under the system's temporary folder for one test, removed with its
// contents when the object goes. Its name is unique (mkdtemp), so tests of parallel processes and
// repeated runs never share one.
//
//   testing_support::TempDir dir("player_prefs");
//   engine::PlayerPrefs::Open(dir.str());
//   std::ofstream(dir.path() / "a.txt") << "x";
//
// Owned by the test; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  // The folder is "<temp>/<prefix>-XXXXXX"; a failure to create it throws
  // (std::system_error), which fails the test.
  explicit TempDir(std::string_view prefix = "host_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string str() const { return m_path.string(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return m_path / rel; }

 private:
  std::filesystem::path m_path;
};

}  // namespace testing_support
