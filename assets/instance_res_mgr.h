// InstanceResMgr<T>: the instance cache shared by the particle and object resource managers. It
// hands out live copies of templates by key through a completion (ParticleComplete /
// ObjectComplete: (key, scene object) -> true when the caller keeps it), keeps up to
// cacheMaxCount idle copies per key under the manager's own scene object, counts the copies in
// use per key, and remembers the keys whose last copy in use came back (the useless list) so
// that their idle copies can be destroyed on request.
//
// T supplies: static std::string Folder() (the template folder), static constexpr const char*
// kLoadFailed (the warning logged with the key) and static constexpr bool kReportFailure (the
// completion also runs with null on a failed load).
//
// Main thread only. The engine owns the copies; the manager borrows the idle ones it lists, the
// caller that accepted a copy owns it until it gives it back with AddCache.
#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/game_object.h"
#include "engine/layer_mask.h"
#include "engine/log.h"
#include "foundation/common_counter.h"
#include "foundation/component_singleton.h"

namespace assets {

template <class T>
class InstanceResMgr : public foundation::ComponentSingleton<T> {
 public:
  using Complete = std::function<bool(const std::string& key, engine::GameObject* gObj)>;

  // Hands out a copy for `key` through `fun`: an idle one in the same call, else one loaded and
  // copied from the template.
  void LoadRes(const std::string& key, Complete fun) {
    if (key.empty()) {
      ActionLoadCompleteDel(fun, key, nullptr);
      return;
    }
    if (engine::GameObject* idle = m_CacheCounter.PopupValue(key)) {
      idle->SetActive(true);
      ActionLoadCompleteDel(fun, key, idle);
      return;
    }
    AssetManager* mgr = AssetManager::Instance();
    if (!mgr) return;
    engine::Handle<T> self(static_cast<T*>(this));
    mgr->template LoadAssetAsync<engine::GameObject>(
        T::Folder() + "/" + key + AssetVelotra::TemplateExt(),
        [self, key, fun](AssetLoadRequest* req) {
          T* me = self.get();
          if (!me) return;
          auto* tmpl = dynamic_cast<engine::GameObject*>(req->asset());
          if (!tmpl) {
            engine::Debug::LogWarning(std::string(T::kLoadFailed) + key);
            if (T::kReportFailure) me->ActionLoadCompleteDel(fun, key, nullptr);
            return;
          }
          auto* copy = dynamic_cast<engine::GameObject*>(AssetManager::Instance()->Clone(tmpl));
          if (copy) copy->set_name(key);
          me->ActionLoadCompleteDel(fun, key, copy);
        },
        AssetLoadRequest::Priority_Common);
  }

  // Gives a copy back: listed idle (inactive, under the manager) unless the key already holds
  // cacheMaxCount idle copies, when it is destroyed instead; either way it is no longer in use.
  void AddCache(const std::string& key, engine::GameObject* gObj) {
    if (!gObj) return;
    if (key.empty()) {
      engine::Object::Destroy(gObj);
      return;
    }
    gObj->set_name(key);
    gObj->SetActive(false);
    gObj->transform()->SetParent(this->transform(), false);
    gObj->set_layer(engine::LayerMask::NameToLayer("Default"));
    m_CacheCounter.AddValue(key, gObj, true, true);
    m_ActiveCounter.RemoveValue(key, gObj);
    if (m_ActiveCounter.GetTypeCount(key) == 0 && !IsUseless(key)) m_UselessList.push_back(key);
  }

  // Destroys the idle copies of `key` when no copy of it is in use any more.
  void ClearUseless(const std::string& key) {
    auto it = std::find(m_UselessList.begin(), m_UselessList.end(), key);
    if (it == m_UselessList.end()) return;
    DestoryCache(key);
    m_UselessList.erase(std::find(m_UselessList.begin(), m_UselessList.end(), key));
  }
  void ClearAllUseless() {
    std::vector<std::string> keys = m_UselessList;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) DestoryCache(*it);
    m_UselessList.clear();
  }

  int cacheMaxCount() const { return m_CacheMaxCount; }
  void set_cacheMaxCount(int count) {
    m_CacheMaxCount = count;
    m_CacheCounter.set_maxCount(count);
  }

  // False once the manager was released (holders give nothing back then).
  static bool playing() { return s_playing; }

  // Tests and diagnostics.
  int IdleCount(const std::string& key) const { return m_CacheCounter.GetTypeCount(key); }
  int ActiveCount(const std::string& key) const { return m_ActiveCounter.GetTypeCount(key); }
  const std::vector<std::string>& UselessList() const { return m_UselessList; }

 protected:
  void OnInit() override {
    s_playing = true;
    set_cacheMaxCount(m_CacheMaxCount);
  }
  void OnRelease() override { s_playing = false; }

  void ActionLoadCompleteDel(const Complete& fun, const std::string& key,
                             engine::GameObject* gObj) {
    if (!fun) return;
    try {
      if (!fun(key, gObj)) return;
    } catch (const std::exception& e) {
      engine::Debug::LogWarning(e.what());
      return;
    }
    if (!gObj) return;
    m_ActiveCounter.AddValue(key, gObj, false, true);
    auto it = std::find(m_UselessList.begin(), m_UselessList.end(), key);
    if (it != m_UselessList.end()) m_UselessList.erase(it);
  }

  void DestoryCache(const std::string& key) {
    auto* list = m_CacheCounter.GetList(key, false);
    if (!list) return;
    std::vector<engine::GameObject*> idle(list->begin(), list->end());
    m_CacheCounter.RemoveType(key);
    for (auto it = idle.rbegin(); it != idle.rend(); ++it)
      if (*it) engine::Object::Destroy(*it);  // at the end of the frame
  }

  bool IsUseless(const std::string& key) const {
    return std::find(m_UselessList.begin(), m_UselessList.end(), key) != m_UselessList.end();
  }

  int m_CacheMaxCount = 2;
  static inline bool s_playing = true;
  foundation::CommonCounter<std::string, engine::GameObject*> m_CacheCounter;
  foundation::CommonCounter<std::string, engine::GameObject*> m_ActiveCounter;
  std::vector<std::string> m_UselessList;
};

}  // namespace assets
