#include "engine/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

// Root
//   A          (first A)
//     B
//     C        (inactive)
//       D
//   A          (second A)
//     E
// Hidden       (inactive root)
// Kept         (in the kept scene)
//   K
class FindTest : public EngineTest {
 protected:
  FindTest() {
    root = GameObject::Create("Root");
    a1 = GameObject::Create("A", root->transform());
    b = GameObject::Create("B", a1->transform());
    c = GameObject::Create("C", a1->transform());
    d = GameObject::Create("D", c->transform());
    c->SetActive(false);
    a2 = GameObject::Create("A", root->transform());
    e = GameObject::Create("E", a2->transform());
    hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    kept = GameObject::Create("Kept");
    k = GameObject::Create("K", kept->transform());
    Object::DontDestroyOnLoad(k);  // moves its root
  }
  GameObject *root, *a1, *b, *c, *d, *a2, *e, *hidden, *kept, *k;
};

TEST_F(FindTest, FindByNameOrPathSeesActiveObjectsOnly) {
  struct Case {
    const char* query;
    GameObject* expected;
  };
  const std::vector<Case> cases = {
      {"Root", root},
      {"B", b},
      {"A", a1},
      {"E", e},
      {"C", nullptr},
      {"D", nullptr},
      {"Hidden", nullptr},
      {"Kept", kept},
      {"K", k},
      {"Root/A/B", b},
      {"/Root/A/B", b},
      {"Root/A", a1},
      {"Root/A/C", nullptr},  // found, but inactive
      {"Root/A/E", nullptr},  // the first A is taken at each step
      {"A/B", nullptr},       // a path starts at a root
      {"Kept/K", k},
      {"Root/", nullptr},
      {"/", nullptr},
      {"", nullptr},
      {"Root//A", nullptr},
      {"Missing", nullptr},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.query);
    EXPECT_EQ(GameObject::Find(cs.query), cs.expected);
  }
  EXPECT_EQ(kept->scene()->name(), "DontDestroyOnLoad");
  EXPECT_EQ(k->scene(), kept->scene());
}

TEST_F(FindTest, TransformFindIsRelativeAndIncludesInactiveChildren) {
  struct Case {
    Transform* from;
    const char* path;
    GameObject* expected;
  };
  const std::vector<Case> cases = {
      {root->transform(), "A", a1},       {root->transform(), "A/B", b},
      {root->transform(), "A/C/D", d},    {root->transform(), "A/C", c},
      {root->transform(), "B", nullptr},  // not a direct child
      {root->transform(), "", nullptr},   {root->transform(), "A/", nullptr},
      {root->transform(), "/A", nullptr}, {a1->transform(), "C/D", d},
      {d->transform(), "D", nullptr},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.path);
    Transform* t = cs.from->Find(cs.path);
    EXPECT_EQ(t ? t->gameObject() : nullptr, cs.expected);
  }
}

TEST_F(EngineTest, HierarchyParentsChildrenAndSiblings) {
  GameObject* p = GameObject::Create("p");
  GameObject* x = GameObject::Create("x", p->transform());
  GameObject* y = GameObject::Create("y", p->transform());
  GameObject* z = GameObject::Create("z");
  EXPECT_EQ(p->transform()->childCount(), 2);
  EXPECT_EQ(p->transform()->GetChild(1), y->transform());
  EXPECT_EQ(p->transform()->GetChild(2), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "out of bounds"), 1);
  EXPECT_EQ(x->transform()->root(), p->transform());
  EXPECT_TRUE(x->transform()->IsChildOf(p->transform()));
  EXPECT_FALSE(p->transform()->IsChildOf(x->transform()));

  y->transform()->SetAsFirstSibling();
  EXPECT_EQ(y->transform()->GetSiblingIndex(), 0);
  EXPECT_EQ(x->transform()->GetSiblingIndex(), 1);
  y->transform()->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(y->transform()->GetSiblingIndex(), 1);
  z->transform()->SetAsFirstSibling();  // among the scene's roots
  EXPECT_EQ(SceneManager::GetActiveScene()->GetRootGameObjects().front(), z);

  z->transform()->SetParent(x->transform());
  EXPECT_EQ(z->transform()->parent(), x->transform());
  EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 1);
  p->transform()->SetParent(z->transform());  // under its own descendant: refused
  EXPECT_EQ(p->transform()->parent(), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "cannot be moved under itself"), 1);
  z->transform()->SetParent(nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 2);

  // Moving under an inactive parent deactivates in the hierarchy.
  p->SetActive(false);
  z->transform()->SetParent(p->transform());
  EXPECT_TRUE(z->activeSelf());
  EXPECT_FALSE(z->activeInHierarchy());

  // Destroying a parent takes its children.
  Handle<GameObject> hz(z);
  Object::DestroyImmediate(p);
  EXPECT_FALSE(hz);
  EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);
}

bool Near(Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-4f; }

TEST_F(EngineTest, WorldPlacementComposesParentsAndSurvivesReparenting) {
  GameObject* p = GameObject::Create("p");
  p->transform()->set_localPosition({10, 0, 0});
  p->transform()->set_localRotation(Quaternion::Euler(0, 90, 0));
  p->transform()->set_localScale({2, 2, 2});
  GameObject* c = GameObject::Create("c", p->transform());
  c->transform()->set_localPosition({0, 0, 1});
  // Rotated 90 degrees about y, forward becomes +x; scaled by 2.
  EXPECT_TRUE(Near(c->transform()->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(c->transform()->lossyScale(), {2, 2, 2}));

  c->transform()->SetParent(nullptr);  // world placement stays
  EXPECT_TRUE(Near(c->transform()->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(c->transform()->localScale(), {2, 2, 2}));
  EXPECT_LT(Quaternion::Angle(c->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);

  c->transform()->SetParent(p->transform(), false);  // local values stay
  EXPECT_TRUE(Near(c->transform()->localPosition(), {12, 0, 0}));
  c->transform()->set_position({10, 5, 0});
  EXPECT_TRUE(Near(c->transform()->position(), {10, 5, 0}));
  EXPECT_TRUE(Near(c->transform()->localPosition(), {0, 2.5f, 0}));
}

TEST(MathTest, RotationsAndLookDirections) {
  const Vector3 v = Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward();
  EXPECT_TRUE(Near(v, Vector3::right()));
  const Quaternion look = Quaternion::LookRotation({1, 0, 0});
  EXPECT_TRUE(Near(look * Vector3::forward(), {1, 0, 0}));
  EXPECT_LT(Quaternion::Angle(look, Quaternion::Euler(0, 90, 0)), 0.01f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0, 45)), 45, 0.01);
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  const Quaternion q = Quaternion::Euler(30, 40, 50);
  EXPECT_LT(Quaternion::Angle(q * Quaternion::Inverse(q), Quaternion::identity()), 0.01f);
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward()));
  EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
}

TEST_F(EngineTest, LayersAreCheckedAndNamed) {
  GameObject* go = GameObject::Create("l");
  go->set_layer(5);
  go->set_layer(32);
  EXPECT_EQ(go->layer(), 5);
  EXPECT_EQ(log().Count(LogType::Error, "layer"), 1);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("Terrain"), -1);
  LayerMask::SetLayerName(9, "Terrain");
  EXPECT_EQ(LayerMask::NameToLayer("Terrain"), 9);
  EXPECT_EQ(LayerMask::LayerToName(9), "Terrain");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::GetMask({"Default", "Terrain", "Nope"}), (1 << 0) | (1 << 9));
}

}  // namespace
}  // namespace engine
