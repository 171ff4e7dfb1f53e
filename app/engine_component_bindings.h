// Lua bindings of the engine's scene components and assets beyond the basics of
// app/engine_bindings.h (module "Engine"): the animator with its controller and clips, renderers,
// particle systems, materials and render textures, sprite atlases, canvases, the screen, the
// camera, audio clips, box colliders and the physics query; and of the UI widgets (module
// "Engine.UI"): graphics, images, texts, outlines, selectables, buttons, toggles, drop-downs,
// sliders, input fields, scroll views, grid layouts and masks, with the pointer data of module
// "Engine.EventSystems". Each registers into the binder's current module.
//
// Components and assets are checked handles (a destroyed one raises a Lua error); a ray's hits
// reach scripts as an array of copies. Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

void RegisterEngineAnimator(bridge::Binder& b);
void RegisterEngineAnimationClip(bridge::Binder& b);
void RegisterEngineAnimatorController(bridge::Binder& b);
void RegisterEngineRenderer(bridge::Binder& b);
void RegisterEngineMeshRenderer(bridge::Binder& b);
void RegisterEngineParticleSystem(bridge::Binder& b);
void RegisterEngineMaterial(bridge::Binder& b);
void RegisterEngineRenderTexture(bridge::Binder& b);
void RegisterEngineSpriteAtlas(bridge::Binder& b);
void RegisterEngineScreen(bridge::Binder& b);
void RegisterEngineCanvas(bridge::Binder& b);
void RegisterEngineCanvasGroup(bridge::Binder& b);
void RegisterEngineBoxCollider(bridge::Binder& b);
void RegisterEngineRaycastHit(bridge::Binder& b);
void RegisterEnginePhysics(bridge::Binder& b);
void RegisterEngineCamera(bridge::Binder& b);
void RegisterEngineAudioClip(bridge::Binder& b);

// Module "Engine.UI".
void RegisterEngineUIGraphic(bridge::Binder& b);
void RegisterEngineUIImage(bridge::Binder& b);
void RegisterEngineUIRawImage(bridge::Binder& b);
void RegisterEngineUIText(bridge::Binder& b);
void RegisterEngineUIOutline(bridge::Binder& b);
void RegisterEngineUISelectable(bridge::Binder& b);
void RegisterEngineUIButton(bridge::Binder& b);
void RegisterEngineUIToggle(bridge::Binder& b);
void RegisterEngineUIDropdown(bridge::Binder& b);
void RegisterEngineUISlider(bridge::Binder& b);
void RegisterEngineUIInputField(bridge::Binder& b);
void RegisterEngineUIScrollRect(bridge::Binder& b);
void RegisterEngineUIGridLayoutGroup(bridge::Binder& b);
void RegisterEngineUIMask(bridge::Binder& b);

// Module "Engine.EventSystems".
void RegisterEnginePointerEventData(bridge::Binder& b);

}  // namespace app
