#pragma once
// The top of a widget hierarchy. It scales the hierarchy so that one unit is one pixel of a virtual
// screen height (style 0 follows the screen within the limits, 1 and 2 hold manualHeight), seen by
// an orthographic camera of size 1, and keeps the class-wide list of every awake root, through which
// Broadcast reaches every hierarchy (the language change among them). Broadcast walks a copy of the
// list taken at its start and skips roots destroyed meanwhile, since a receiver may tear a UI down.
// WidgetOrthoCamera is the older alternative: an orthographic size of half the viewport's pixel
// height, so one unit is one screen pixel; a root disables one found below it.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class WidgetRoot;
using WidgetRootList = System::Collections::Generic::List<qv::Ref<WidgetRoot>>;

#define GAME_WIDGET_ROOT_FIELDS(F)                                                                                     \
    F(public, int32_t, scalingStyle, 1)                                                                                \
    F(public, bool, legacyAutomatic, false)                                                                            \
    F(public, int32_t, manualHeight, 720)                                                                              \
    F(public, int32_t, minimumHeight, 320)                                                                             \
    F(public, int32_t, maximumHeight, 1536)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
#define GAME_WIDGET_ROOT_STATICS(F) F(private, qv::Ref<WidgetRootList>, roots, qv::New<WidgetRootList>())
class WidgetRoot final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetRoot, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetRoot, GAME_WIDGET_ROOT_FIELDS)
    QV_STATICS(WidgetRoot, GAME_WIDGET_ROOT_STATICS)
  public:
    static qv::Ref<WidgetRootList> GetRoots() { return S().roots; }
    // A screen height below 2 counts as 2.
    int32_t GetActiveHeight();
    float PixelSizeAdjustmentFor(int32_t height);
    float GetPixelSizeAdjustment();
    // Of the root on the object or its nearest ancestor with one; 1 outside any root.
    static float PixelSizeAdjustmentOf(qv::Ref<TarvoEngine::GameObject> gameObject);
    // To every live root's object and all its descendants, no receiver required.
    static void Broadcast(qv::Ref<System::String> message);
    // A null argument sends nothing and logs an error.
    static void Broadcast(qv::Ref<System::String> message, qv::Ref<System::Object> argument);

    void Awake();
    // Disables an orthographic-camera component below the root (its camera's size becomes 1) and
    // leaves the scaling to the next Update; without one it scales at once.
    void Start();
    // The local scale 2 / active height, written only when it differs.
    void Update();
    void OnDestroy();
};
#undef GAME_WIDGET_ROOT_FIELDS
#undef GAME_WIDGET_ROOT_STATICS

#define GAME_WIDGET_ORTHO_CAMERA_FIELDS(F)                                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, camera, )                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
class WidgetOrthoCamera final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetOrthoCamera, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetOrthoCamera, GAME_WIDGET_ORTHO_CAMERA_FIELDS)
  public:
    // Switches the camera on the object to orthographic projection.
    void Start();
    // Size = the viewport's pixel height / 2 times the world y scale, written when it differs.
    void Update();
};
#undef GAME_WIDGET_ORTHO_CAMERA_FIELDS
} // namespace Game
