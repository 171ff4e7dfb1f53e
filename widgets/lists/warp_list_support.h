// What the recycled lists share: moving their content along one axis and making item clones.
//
// A rectangle's local position and its anchored position differ by the place of its anchors in
// the parent, which a move does not change; a list that moves its content by its local position
// moves the anchored position by the same amount.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"

namespace widgets {

// Sets the rectangle's local position on the axis (0 x, 1 y), its anchored position following.
void SetLocalOnAxis(engine::RectTransform* rect, int axis, float value);
// Sets the rectangle's local position, its anchored position following.
void SetLocalPosition(engine::RectTransform* rect, engine::Vector3 position);

// A tween of the rectangle's local position on the axis to `target` over `duration` seconds.
std::shared_ptr<engine::Tween> TweenLocalOnAxis(engine::RectTransform* rect, int axis, float target,
                                                float duration);

// A clone of the template under the parent: the clone takes the parent's layer and keeps its
// local placement. Without a template or a parent an error naming the list class and its
// clone operation is logged and no clone is made.
engine::GameObject* AddListChild(const std::string& listClass, engine::GameObject* tmpl,
                                 engine::Transform* parent);

// The text form of a list's part for its set-up error: "<name> (<Type>)", empty without one.
std::string PartText(const engine::Component* part, const char* type);

// The start of every list's set-up error, up to the name of the list's object and the question.
std::string SetupErrorHead(const engine::Component* list);

}  // namespace widgets
