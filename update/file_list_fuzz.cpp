// Fuzzes the file lists: any bytes are read as the JSON form of a file list. A list that reads is
// written again and must read back to the same entries; it is compared with itself and with an
// empty list. Damaged input must read as nothing, with a code. Installed files are looked up in a
// folder that does not exist, so nothing on disk is touched.
// The seeds in fuzz_corpus/file_list_fuzz are a small installed list and an empty one.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/log.h"
#include "update/data_list_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Debug::SetEcho(false);
    engine::ApplicationFacts facts;
    facts.platform = engine::RuntimePlatform::Android;
    facts.persistentDataPath = "/nonexistent-file-list-fuzz";
    engine::Application::Configure(facts);
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android);
    return true;
  }();
  (void)ready;
  auto list =
      update::DataListInfo::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!list) return 0;
  auto back = update::DataListInfo::FromJson(list->ToJson());
  if (!back || back->FileList != list->FileList) __builtin_trap();

  update::DataListInfo empty;
  std::vector<update::DataInfo> download;
  std::vector<update::DataInfo> remove;
  update::DataListInfo::GetDiff(&download, &remove, &*list, &*back);
  update::DataListInfo::GetDiff(&download, &remove, &empty, &*list);
  if (download.size() > list->FileList.size()) __builtin_trap();
  update::DataListInfo::GetRemoveList(&remove, &*list, &empty);
  (void)update::DataListInfo::CheckAllRes(&*list);
  (void)list->GetAllSize();
  return 0;
}
