// The UI mesh: material parameters on the renderer's own or shared material, textures loaded by
// name, animator requests and the clip of a subtree.
#include "widgets/views/ui_mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/mesh_renderer.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::Material;
using Write = Material::Write;

// A loader that keeps the completions until the test answers them.
struct HeldLoads {
  std::vector<std::pair<std::string, std::function<void(engine::Texture*)>>> pending;
  UIMesh::MatLoadTexture Loader() {
    return [this](const std::string& name, engine::GameObject*,
                  std::function<void(engine::Texture*)> done) {
      pending.emplace_back(name, std::move(done));
    };
  }
};

class UIMeshTest : public testing_support::EngineTest {
 protected:
  UIMeshTest() : m_shared(engine::Shaders::Find("UI/Default")) {
    UIMesh::LoaderMatTex = m_loads.Loader();
  }
  ~UIMeshTest() override { UIMesh::LoaderMatTex = nullptr; }

  // An object with a mesh renderer on the shared material, an animator with states "open"
  // (0.5 s) and "close" (0.25 s), and a UIMesh.
  UIMesh* Make(bool isShare, bool withAnimator = true) {
    engine::GameObject* go = engine::GameObject::Create("mesh");
    go->SetActive(false);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(&m_shared);
    if (withAnimator) {
      auto controller = std::make_shared<engine::AnimatorController>();
      controller->AddClip("open", 0.5f, false);
      controller->AddClip("close", 0.25f, false);
      go->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
    }
    auto* mesh = go->AddComponent<UIMesh>();
    mesh->isShare = isShare;
    go->SetActive(true);
    return mesh;
  }

  HeldLoads m_loads;
  Material m_shared;
};

TEST_F(UIMeshTest, ParametersGoToTheOwnInstanceOrTheSharedMaterial) {
  struct Case {
    bool isShare;
    bool onShared;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    UIMesh* mesh = Make(c.isShare);
    auto* renderer = mesh->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(mesh->material() == &m_shared, c.onShared);
    if (!c.onShared) EXPECT_EQ(mesh->material()->copiedFrom(), &m_shared);
    EXPECT_EQ(renderer->sharedMaterial(), mesh->material()) << "the renderer shows it";
    mesh->SetMatFloat("_Alpha", 0.5f);
    mesh->SetMatColor("_Tint", 1, 0.5f, 0, 0.25f);
    const std::vector<Write> expected = {{Write::Kind::Float, "_Alpha", {0.5f, 0, 0, 0}, 0},
                                         {Write::Kind::Color, "_Tint", {1, 0.5f, 0, 0.25f}, 0}};
    const auto& w = mesh->material()->writes();
    EXPECT_EQ(std::vector<Write>(w.end() - 2, w.end()), expected) << c.isShare;
    EXPECT_EQ(m_shared.HasProperty("_Alpha"), c.onShared);
  }
}

TEST_F(UIMeshTest, TexturesLoadByNameTheLastCompletionWinsAndEnableReappliesThem) {
  UIMesh* mesh = Make(false);
  engine::Texture2D first(2, 2), second(2, 2), third(2, 2);
  mesh->SetMatTexture("_MainTex", "a");
  mesh->SetMatTexture("_MainTex", "b");
  ASSERT_EQ(m_loads.pending.size(), 2u);
  EXPECT_EQ(m_loads.pending[0].first, "a");
  m_loads.pending[1].second(&second);
  m_loads.pending[0].second(&first);
  EXPECT_EQ(mesh->material()->GetTexture("_MainTex"), &first) << "the last to arrive";
  ASSERT_EQ(mesh->cachedTextures().size(), 1u);
  EXPECT_EQ(mesh->cachedTextures().at("_MainTex").get(), &first);

  // A load that ends while disabled still sets and records; enabling sets the recorded ones
  // again and forgets them.
  mesh->set_enabled(false);
  mesh->SetMatTexture("_Light", "c");
  m_loads.pending[2].second(&third);
  mesh->material()->SetTexture("_Light", nullptr);
  mesh->set_enabled(true);
  EXPECT_EQ(mesh->material()->GetTexture("_Light"), &third);
  EXPECT_TRUE(mesh->cachedTextures().empty());

  mesh->SetMatTexture("_Light", "");
  EXPECT_EQ(mesh->material()->GetTexture("_Light"), nullptr) << "an empty name clears";
  EXPECT_EQ(m_loads.pending.size(), 3u) << "and loads nothing";
}

TEST_F(UIMeshTest, ALoadThatEndsAfterTheMeshIsGoneSetsNothing) {
  UIMesh* mesh = Make(false);
  mesh->SetMatTexture("_MainTex", "late");
  engine::Object::DestroyImmediate(mesh->gameObject());
  Step();  // the component's memory is reclaimed
  engine::Texture2D tex(2, 2);
  m_loads.pending[0].second(&tex);  // a completion holding the raw component would write here
  EXPECT_EQ(engine::Object::FindObjectOfType<UIMesh>(true), nullptr);
}

TEST_F(UIMeshTest, PlayAniEndsTheCurrentStateFirstAndTriggersNeedAnAnimator) {
  UIMesh* mesh = Make(false);
  auto* animator = mesh->gameObject()->GetComponent<engine::Animator>();
  mesh->PlayAni("open");
  mesh->SetAniTrigger("go");
  mesh->PlayAni("close");
  EXPECT_EQ(animator->calls(),
            (std::vector<std::string>{"Update 0.000000", "Play open", "SetTrigger go",
                                      "Update 0.500000", "Play close"}));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "close");
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0) << "from its start";

  UIMesh* bare = Make(false, false);
  bare->PlayAni("open");  // nothing to do, nothing breaks
  bare->SetAniTrigger("go");
}

TEST_F(UIMeshTest, ClipReachesEveryMeshOfTheSubtreeFromTheNextFrame) {
  engine::GameObject* root = engine::GameObject::Create("clip");
  auto* rect = root->AddComponent<engine::RectTransform>();
  rect->sizeDelta = {200, 100};
  root->transform()->set_localPosition({10, 20, 0});
  root->AddComponent<UIMeshClip>();
  engine::GameObject* a = engine::GameObject::Create("a", root->transform());
  a->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(&m_shared);
  Step();
  const Material::Vector4 clip{-90, -30, 110, 70};
  Material* own = a->GetComponent<engine::MeshRenderer>()->sharedMaterial();
  EXPECT_NE(own, &m_shared) << "its own instance";
  EXPECT_EQ(own->GetVector("_ClipRect"), clip);
  EXPECT_FALSE(m_shared.HasProperty("_ClipRect"));

  engine::GameObject* b = engine::GameObject::Create("b", a->transform());
  b->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(&m_shared);
  Step();
  EXPECT_EQ(b->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetVector("_ClipRect"),
            clip);
}

}  // namespace
}  // namespace widgets
