#pragma once
// The GUI layer (class 92): a camera component that draws the registered GUI elements of the
// camera's layers after the camera rendered, and answers which element lies under a screen point.
// Elements register their instance IDs in one process-wide registry (made by the class's init
// callback); changes are queued and applied by RenderGUILayer only. No element type of this
// engine registers yet, so a layer draws nothing and its hit test answers null. Main thread only.
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

struct PassContext;

// What the registry needs of an element component (a Behaviour that also implements this).
class GUIElementInterface
{
  public:
    virtual ~GUIElementInterface() = default;
    // x, y, width, height in screen pixels for the camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraPixelRect) = 0;
    virtual void RenderGUIElement(const Rectf& cameraPixelRect, PassContext& passContext) = 0;
};

class GUILayer : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
  public:
    explicit GUILayer(MemLabel label);

    // The layer needs no per-frame update.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static const char* GetTypeString() { return "GUILayer"; }

    // Applies the queued registrations, then draws the elements whose layer bit is in the mask, in
    // ascending local z, with sRGB writes off.
    static void RenderGUILayer(GUILayer& layer, uint32_t cameraCullingMask, PassContext& passContext,
                               const Rectf& cameraPixelRect);
    // The element under a screen position (x, y used): null outside the camera's viewport
    // ([0, 1) on both axes), else the registered element (layer 2 ignored) under it with the
    // largest local z, the first of equals in ID order.
    static Behaviour* HitTest(const GUILayer& layer, float screenX, float screenY);

    // Element registration (queued until the next RenderGUILayer).
    static void AddElement(int32_t instanceID);
    static void RemoveElement(int32_t instanceID);
};

void RegisterGUILayerClass();
