#include "assets/actor_res_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/animator.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/material.h"
#include "engine/package_format.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;
using engine::package::ObjectType;

struct PathCase {
  EAssetType asset;
  EActorType actor;
  app::ELoaderType loader;
  const char* path;
};

TEST(ActorResPathsTest, FolderAndSuffixByKindActorAndLoaderType) {
  using A = EAssetType;
  using T = EActorType;
  constexpr auto kPk = app::ELoaderType::LoaderType_AssetBundle;
  constexpr auto kEd = app::ELoaderType::LoaderType_Local;
  const PathCase cases[] = {
      {A::Asset_Bone, T::Character_Type, kPk, "character/bone/hero.bundle"},
      {A::Asset_Material, T::Character_Type, kPk, "character/material/hero_mat.bundle"},
      {A::Asset_Mesh, T::Item_Type, kPk, "item/mesh/hero_mesh.bundle"},
      {A::Asset_Anim, T::Item_Type, kPk, "item/animation/hero_ani.bundle"},
      {A::Asset_SceneObject, T::SceneObject_Type, kPk, "GameObject/object/hero.bundle"},
      {A::Asset_Bone, T::Character_Type, kEd, "Assets/Arts/export/character/bone/hero.prefab"},
      {A::Asset_Material, T::Item_Type, kEd, "Assets/Arts/export/item/material/hero.mat"},
      {A::Asset_Mesh, T::Character_Type, kEd, "Assets/Arts/export/character/mesh/hero.mesh"},
      {A::Asset_Anim, T::Character_Type, kEd,
       "Assets/Arts/export/character/animation/hero.overrideController"},
      {A::Asset_SceneObject, T::SceneObject_Type, kEd,
       "Assets/Arts/export/GameObject/object/hero.prefab"},
      // No folder for the actor type: the key and the suffix alone.
      {A::Asset_Mesh, T::Type_Count, kPk, "hero_mesh.bundle"},
      {A::Asset_Anim, T::Type_Count, kEd, "hero.overrideController"},
      // No folder for the asset type, the package extension as suffix.
      {A::Asset_Num, T::Item_Type, kPk, "item//hero.bundle"},
      {A::Asset_Num, T::Item_Type, kEd, "Assets/Arts/export/item//hero.bundle"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    app::ResourcesSetting::LoaderType = c.loader;
    EXPECT_EQ(ActorResPaths::PathOf(c.asset, "hero", ActorResPaths::FoldNameOf(c.actor)), c.path);
  }
  app::ResourcesSetting::LoaderType = kPk;
}

// The managers over the loader family's package loader, reading package files from the local
// package folder of a temporary data folder.
class ActorResMgrTest : public testing_support::EngineTest {
 protected:
  ActorResMgrTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = temp.path().string();
    engine::Application::Configure(facts);
    app::ResourcesPath::Reset();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
    app::AppConst::BundleEncyptMode = false;
    loaders = engine::GameObject::Create("LoaderManager")->AddComponent<LoaderManager>();
    LoaderManager::Register(loaders);
  }
  ~ActorResMgrTest() override {
    LoaderManager::Register(nullptr);
    app::AppConst::BundleEncyptMode = true;
  }

  // Writes the package `rel` under the local package folder with one object per entry.
  void WritePackage(const std::string& rel,
                    const std::vector<std::pair<std::string, std::string>>& files) {
    engine::package::PackageWriter w(rel);
    for (const auto& [path, text] : files) {
      const std::string ext = fs::path(path).extension().string();
      std::string lower = ext;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      engine::package::AddFileObjects(w, path, path, lower, {text.begin(), text.end()});
    }
    const std::vector<std::uint8_t> bytes = w.Build();
    fs::path file = fs::path(app::ResourcesPath::localBundlePath()) / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Starts LoadRes and steps until its report; the number of reports.
  template <class Mgr>
  int LoadAndWait(Mgr* mgr, const std::string& key, EActorType type = EActorType::Character_Type) {
    int reports = 0;
    mgr->LoadRes(key, type, [&](const std::string& k) {
      EXPECT_EQ(k, key);
      ++reports;
    });
    EXPECT_TRUE(StepUntil([&] { return reports > 0; }));
    return reports;
  }

  testing_support::TempDir temp{"actor_res"};
  LoaderManager* loaders = nullptr;
};

constexpr const char* kTemplate = R"({"name": "hero_body"})";
constexpr const char* kController =
    R"({"clips": [{"name": "idle", "length": 1, "loop": true}, {"name": "attack", "length": 0.5}]})";

TEST_F(ActorResMgrTest, EachKindKeepsItsTemplateFromTheBatchsFirstAsset) {
  // What each kind finds in its package and keeps: the template's name and kind.
  struct Case {
    const char* kind;
    const char* package;
    const char* entry;
    const char* content;
    std::function<void(const std::string&, int*)> load;  // LoadRes, steps; reports
    std::function<engine::Object*()> templ;
    const char* templateName;
  };
  auto run = [this](auto* mgr) {
    return [this, mgr](const std::string& key, int* reports) { *reports = LoadAndWait(mgr, key); };
  };
  const Case cases[] = {
      {"bone", "character/bone/hero.bundle", "assets/hero_body.prefab", kTemplate,
       run(ActorBoneResMgr::GetInstance()),
       [] { return ActorBoneResMgr::GetInstance()->Templete("hero"); }, "hero_body(Clone)"},
      {"material", "character/material/hero_mat.bundle", "assets/skin.mat", "",
       run(ActorMatResMgr::GetInstance()),
       [] { return ActorMatResMgr::GetInstance()->Templete("hero"); }, "skin(Clone)"},
      {"mesh", "character/mesh/hero_mesh.bundle", "assets/hero_body.prefab", kTemplate,
       run(ActorMeshResMgr::GetInstance()),
       [] { return ActorMeshResMgr::GetInstance()->Templete("hero"); }, "_t_hero"},
      {"animation", "character/animation/hero_ani.bundle", "assets/hero.overrideController",
       kController, run(ActorAnimResMgr::GetInstance()),
       [] { return ActorAnimResMgr::GetInstance()->Templete("hero"); }, "_t_hero"},
      {"object", "character/object/hero.bundle", "assets/hero_body.prefab", kTemplate,
       run(ActorObjectResMgr::GetInstance()),
       [] { return ActorObjectResMgr::GetInstance()->Templete("hero"); }, "hero_body(Clone)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WritePackage(c.package, {{c.entry, c.content}});
    int reports = 0;
    c.load("hero", &reports);
    EXPECT_EQ(reports, 1);
    engine::Object* tmpl = c.templ();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->name(), c.templateName);
    if (auto* go = dynamic_cast<engine::GameObject*>(tmpl)) {
      EXPECT_FALSE(go->activeSelf());
      EXPECT_NE(go->transform()->parent(), nullptr);
    }
  }
  auto* controller =
      dynamic_cast<engine::AnimatorController*>(ActorAnimResMgr::GetInstance()->Templete("hero"));
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->animationClips().size(), 2u);
  EXPECT_TRUE(controller->animationClips()[0]->isLooping());
  EXPECT_FLOAT_EQ(controller->animationClips()[1]->length(), 0.5f);
  EXPECT_NE(dynamic_cast<engine::Material*>(ActorMatResMgr::GetInstance()->Templete("hero")),
            nullptr);
}

TEST_F(ActorResMgrTest, AManagerLivesOnItsOwnKeptObject) {
  ActorMeshResMgr* mesh = ActorMeshResMgr::GetInstance();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, ActorMeshResMgr::GetInstance());
  EXPECT_EQ(mesh->gameObject()->name(), "ActorMeshResMgr");
  EXPECT_EQ(mesh->tran(), mesh->transform());
  EXPECT_EQ(ActorClipResMgr::GetInstance()->gameObject()->name(), "ActorClipResMgr");
  EXPECT_NE(static_cast<engine::Component*>(ActorBoneResMgr::GetInstance()),
            static_cast<engine::Component*>(ActorObjectResMgr::GetInstance()));
  // Destroyed, it is made again on the next use.
  engine::Object::DestroyImmediate(mesh->gameObject());
  ActorMeshResMgr* again = ActorMeshResMgr::GetInstance();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsAlive());
}

TEST_F(ActorResMgrTest, OneBatchPerKeyAndALaterLoadWaitsForIt) {
  WritePackage("character/mesh/hero_mesh.bundle", {{"assets/hero_body.prefab", kTemplate}});
  ActorMeshResMgr* mgr = ActorMeshResMgr::GetInstance();
  std::vector<std::string> reports;
  auto note = [&](const std::string& tag) {
    return [&reports, tag](const std::string&) { reports.push_back(tag); };
  };
  mgr->LoadRes("hero", EActorType::Character_Type, note("first"));
  mgr->LoadRes("hero", EActorType::Character_Type, note("second"));
  EXPECT_TRUE(reports.empty());  // the package loads over frames
  ASSERT_TRUE(StepUntil([&] { return reports.size() == 2; }));
  EXPECT_EQ(reports, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(mgr->HasBatch("hero"));
  EXPECT_EQ(loaders->LoadedCount() + loaders->LoadingCount(), 1);
  engine::Object* tmpl = mgr->Templete("hero");
  // Loaded already: the next report comes within a frame, and the template stays the same.
  EXPECT_EQ(LoadAndWait(mgr, "hero"), 1);
  EXPECT_EQ(mgr->Templete("hero"), tmpl);
}

TEST_F(ActorResMgrTest, LoadsThatCannotStartReportAtOnce) {
  ActorMeshResMgr* mgr = ActorMeshResMgr::GetInstance();
  int reports = 0;
  auto count = [&](const std::string&) { ++reports; };
  mgr->LoadRes("", EActorType::Character_Type, count);
  EXPECT_EQ(reports, 1);
  LoaderManager::Register(nullptr);  // no loader manager: no batch
  mgr->LoadRes("hero", EActorType::Character_Type, count);
  EXPECT_EQ(reports, 2);
  EXPECT_FALSE(mgr->HasBatch("hero"));
  // A callback that throws goes to the game-side log, not to the caller.
  EXPECT_NO_THROW(mgr->LoadRes("", EActorType::Character_Type,
                               [](const std::string&) { throw std::runtime_error("boom"); }));
  // No callback at all is fine too.
  mgr->LoadRes("", EActorType::Character_Type, nullptr);
}

TEST_F(ActorResMgrTest, FailedOrMismatchedLoadsReportAndKeepNothing) {
  struct Case {
    const char* key;
    const char* entry;  // null: no package file
    const char* content;
  };
  const Case cases[] = {
      {"missing", nullptr, nullptr},
      {"text", "assets/a.txt", "text"},                    // a text instead of a controller
      {"template", "assets/hero_body.prefab", kTemplate},  // a scene object instead
      {"broken", "assets/h.controller", R"({"clips": [{"length": 1}]})"},
  };
  ActorAnimResMgr* mgr = ActorAnimResMgr::GetInstance();
  auto clones = [] {
    int n = 0;
    for (engine::GameObject* go : engine::Object::FindObjectsOfType<engine::GameObject>(true))
      n += go->name().ends_with("(Clone)") ? 1 : 0;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.entry)
      WritePackage(std::string("character/animation/") + c.key + "_ani.bundle",
                   {{c.entry, c.content}});
    EXPECT_EQ(LoadAndWait(mgr, c.key), 1);
    EXPECT_EQ(mgr->Templete(c.key), nullptr);
    EXPECT_EQ(mgr->GetActorElement(c.key, nullptr, true), nullptr);
    StepFrames(1);  // a copy of the wrong kind is destroyed, not left in the scene
    EXPECT_EQ(clones(), 0);
  }
}

TEST_F(ActorResMgrTest, ClipsAreCheckedAndNotKept) {
  WritePackage("character/animation/hero_ani.bundle", {{"assets/run.anim", R"({"length": 2})"}});
  ActorClipResMgr* mgr = ActorClipResMgr::GetInstance();
  EXPECT_EQ(LoadAndWait(mgr, "hero"), 1);
  EXPECT_EQ(mgr->Templete("hero"), nullptr);
  EXPECT_TRUE(mgr->HasBatch("hero"));
}

// Elements over a loaded mesh template and a loaded bone template.
class ActorElementTest : public ActorResMgrTest {
 protected:
  ActorElementTest() {
    WritePackage("character/mesh/hero_mesh.bundle", {{"assets/hero_body.prefab", kTemplate}});
    WritePackage("character/bone/hero.bundle", {{"assets/hero_body.prefab", kTemplate}});
    mesh = ActorMeshResMgr::GetInstance();
    bone = ActorBoneResMgr::GetInstance();
    LoadAndWait(mesh, "hero");
    LoadAndWait(bone, "hero");
    user = engine::GameObject::Create("user");
  }
  ActorMeshResMgr* mesh = nullptr;
  ActorBoneResMgr* bone = nullptr;
  engine::GameObject* user = nullptr;
};

TEST_F(ActorElementTest, CopiesOrTheTemplateAndTheUsersCounted) {
  engine::Object* tmpl = mesh->Templete("hero");
  ASSERT_NE(tmpl, nullptr);
  engine::Object* copy = mesh->GetActorElement("hero", user, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, tmpl);
  EXPECT_EQ(copy->name(), "_t_hero(Clone)");
  EXPECT_EQ(mesh->GetActorElement("hero", user, false), tmpl);
  // The base counts a user each time it asks; bones count a user once.
  ASSERT_NE(mesh->GetTypeValue("hero"), nullptr);
  EXPECT_EQ(mesh->GetTypeValue("hero")->size(), 2u);
  EXPECT_NE(bone->GetActorElement("hero", user, true), nullptr);
  EXPECT_EQ(bone->GetActorElement("hero", user, false), bone->Templete("hero"));
  EXPECT_EQ(bone->GetTypeValue("hero")->size(), 1u);
  EXPECT_EQ(bone->GetResTypes(), (std::vector<std::string>{"hero"}));
  // Unknown or empty keys give nothing and count nobody.
  EXPECT_EQ(mesh->GetActorElement("villain", user, true), nullptr);
  EXPECT_EQ(mesh->GetActorElement("", user, true), nullptr);
  EXPECT_EQ(mesh->GetTypeValue("villain"), nullptr);

  EXPECT_TRUE(mesh->RemoveElement("hero", user));
  EXPECT_EQ(mesh->GetTypeValue("hero")->size(), 1u);
  struct Refused {
    const char* key;
    engine::GameObject* obj;
  };
  for (const Refused& r : {Refused{"", user}, Refused{"hero", nullptr}, Refused{"", nullptr}}) {
    SCOPED_TRACE(r.key);
    EXPECT_FALSE(mesh->RemoveElement(r.key, r.obj));
  }
  EXPECT_EQ(mesh->GetTypeValue("hero")->size(), 1u);
}

TEST_F(ActorElementTest, MeshElementsGoBackToTheIdleCacheAndComeOutFirst) {
  auto* copy = dynamic_cast<engine::GameObject*>(mesh->GetActorElement("hero", user, true));
  ASSERT_NE(copy, nullptr);
  copy->SetActive(true);
  copy->set_layer(5);
  EXPECT_TRUE(mesh->AddCach("hero", copy));
  EXPECT_TRUE(mesh->AddCach("hero", copy));  // listed once
  EXPECT_EQ(mesh->IdleCount("hero"), 1);
  EXPECT_EQ(copy->name(), "hero");
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->layer(), 0);
  EXPECT_EQ(copy->transform()->parent(), mesh->tran());
  EXPECT_FALSE(mesh->AddCach("", copy));
  EXPECT_FALSE(mesh->AddCach("hero", nullptr));
  // The idle element comes out before any copy of the template.
  EXPECT_EQ(mesh->GetActorElement("hero", user, true), copy);
  EXPECT_EQ(mesh->IdleCount("hero"), 0);
  EXPECT_NE(mesh->GetActorElement("hero", user, true), copy);
}

TEST_F(ActorElementTest, ADestroyedTemplateCountsAsNone) {
  engine::Object::DestroyImmediate(mesh->Templete("hero"));
  EXPECT_EQ(mesh->Templete("hero"), nullptr);
  EXPECT_EQ(mesh->GetActorElement("hero", user, true), nullptr);
}

}  // namespace
}  // namespace assets
