#include "app/lua_bundle_source.h"

#include <utility>

namespace app {
namespace {

class FailedBatchImpl : public ILuaBundleBatch {
 public:
  explicit FailedBatchImpl(std::vector<LuaBundleRequest> requests)
      : m_Requests(std::move(requests)) {}
  bool IsDone() const override { return true; }
  std::size_t Count() const override { return m_Requests.size(); }
  std::string FilePath(std::size_t index) const override {
    return index < m_Requests.size() ? m_Requests[index].filePath : std::string();
  }
  std::shared_ptr<const bridge::IScriptPackage> Package(std::size_t) const override {
    return nullptr;
  }

 private:
  std::vector<LuaBundleRequest> m_Requests;
};

}  // namespace

std::shared_ptr<ILuaBundleSource> LuaBundleSource::Register(
    std::shared_ptr<ILuaBundleSource> source) {
  std::shared_ptr<ILuaBundleSource> previous = std::move(*current);
  if (source)
    current.Fill(std::move(source));
  else
    current.Reset();
  return previous;
}

ILuaBundleSource* LuaBundleSource::Get() { return current->get(); }

std::shared_ptr<ILuaBundleBatch> LuaBundleSource::FailedBatch(
    std::vector<LuaBundleRequest> requests) {
  return std::make_shared<FailedBatchImpl>(std::move(requests));
}
}  // namespace app
