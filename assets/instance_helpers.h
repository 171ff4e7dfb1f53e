// Helpers shared by the object and particle managers and their instances: the far-away root the
// handed-out instances live under, and layers set over a whole tree.
//
// Main thread only. The root belongs to the engine (kept across scene loads); the pointers are
// borrowed.
#pragma once

#include <string>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace assets {

// A new kept object named `name`, far from every camera (at -10000 on each axis): the parent of
// the instances a manager hands out.
engine::Transform* CreateActiveRoot(const char* name);
// Puts `go` under `root` at its local origin, active and named `name`.
void PlaceUnderActiveRoot(engine::GameObject* go, engine::Transform* root, const std::string& name);
// Sets `layer` on `go` and on every object below it (nothing for null).
void SetLayerRecursively(engine::GameObject* go, int layer);

}  // namespace assets
