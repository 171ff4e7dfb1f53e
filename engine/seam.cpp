#include "engine/seam.h"

#include <algorithm>

#include "engine/thread_annotations.h"

namespace engine {
namespace {

// Never destroyed: seams with static storage leave it during the process's exit, in any order.
struct Registry {
  Mutex mutex;
  std::vector<SeamBase*> seams HOST_GUARDED_BY(mutex);
  std::vector<const ProcessReset*> resets HOST_GUARDED_BY(mutex);
};

Registry& TheRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

std::vector<SeamBase*> SeamsNow() {
  Registry& r = TheRegistry();
  MutexLock lock(r.mutex);
  return r.seams;
}

// The process resets in their running order: by layer from the top, stable within one.
std::vector<const ProcessReset*> ResetsNow() {
  std::vector<const ProcessReset*> list;
  {
    Registry& r = TheRegistry();
    MutexLock lock(r.mutex);
    list = r.resets;
  }
  std::stable_sort(list.begin(), list.end(), [](const ProcessReset* a, const ProcessReset* b) {
    return static_cast<int>(a->Layer()) < static_cast<int>(b->Layer());
  });
  return list;
}

}  // namespace

SeamBase::SeamBase(std::string_view name) : m_name(name) {
  Registry& r = TheRegistry();
  MutexLock lock(r.mutex);
  r.seams.push_back(this);
}

SeamBase::~SeamBase() {
  Registry& r = TheRegistry();
  MutexLock lock(r.mutex);
  std::erase(r.seams, this);
}

std::vector<SeamState> ListSeams() {
  std::vector<SeamState> list;
  for (const SeamBase* seam : SeamsNow())
    list.push_back({std::string(seam->Name()), seam->Filled()});
  std::stable_sort(list.begin(), list.end(),
                   [](const SeamState& a, const SeamState& b) { return a.name < b.name; });
  return list;
}

const SeamBase* FindSeam(std::string_view name) {
  for (const SeamBase* seam : SeamsNow())
    if (seam->Name() == name) return seam;
  return nullptr;
}

void ResetSeams() {
  // Each reset runs outside the lock, since a value's destructor may end another seam; so each
  // seam is looked up again before its turn.
  for (SeamBase* seam : SeamsNow()) {
    {
      Registry& r = TheRegistry();
      MutexLock lock(r.mutex);
      if (std::find(r.seams.begin(), r.seams.end(), seam) == r.seams.end()) continue;
    }
    seam->Reset();
  }
}

ProcessReset::ProcessReset(std::string_view name, ResetLayer layer, void (*reset)())
    : m_name(name), m_layer(layer), m_reset(reset) {
  Registry& r = TheRegistry();
  MutexLock lock(r.mutex);
  r.resets.push_back(this);
}

ProcessReset::~ProcessReset() {
  Registry& r = TheRegistry();
  MutexLock lock(r.mutex);
  std::erase(r.resets, this);
}

std::vector<std::string> ListProcessResets() {
  std::vector<std::string> names;
  for (const ProcessReset* reset : ResetsNow()) names.emplace_back(reset->Name());
  return names;
}

void ResetProcess() {
  for (const ProcessReset* reset : ResetsNow()) reset->Run();
  ResetSeams();
}

}  // namespace engine
