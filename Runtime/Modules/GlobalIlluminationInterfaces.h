#pragma once
// The realtime GI module as the rest of the engine reaches it: the interface object in the module
// slot (GetGlobalIlluminationInterface), set only while the module runs. Callers skip the call when
// the slot is null.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class Object;

class IEnlighten
{
  public:
    // Applies a renderer's emission colour (gamma space); true when an albedo update was queued.
    virtual bool SetRendererEmission(Object* renderer, const ColorRGBAf& color) = 0;
    // True when the renderer belongs to a system that was queued for albedo re-rendering.
    virtual bool RefreshRendererAlbedo(int32_t rendererInstanceID) = 0;
    // A scene was loaded: finds its GI data folder and applies the scene mapping.
    virtual void LoadSceneGIData(int32_t sceneHandle) = 0;
    // Brings the module in step with the current scene mapping (the folder may be empty).
    virtual void ApplySceneMapping(const core::string& folder) = 0;
    virtual void RefreshAllAlbedo() = 0;

  protected:
    // Never deleted through the interface.
    ~IEnlighten() = default;
};
