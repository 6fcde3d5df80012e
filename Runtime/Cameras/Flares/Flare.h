#pragma once
// The lens-flare asset (`Flare`, class 121: a texture cut into images by a layout and a list of
// elements, each an image on the line from the light through the screen centre) and the camera
// component that shows flares (`FlareLayer`, class 124, requires a Camera: joining the update lists
// gives its camera a visibility array in the flare manager, leaving them takes it away).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Texture;

// A quad uses 16-bit indices: a flare draws at most this many elements (a longer one warns once,
// when it loads).
constexpr uint32_t kMaxDrawnFlareElements = 16384;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the light, 1 at the screen centre, beyond continues past it
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

class Flare : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Flare(MemLabel label);

    // One default element, layout 0, fog on.
    void ResetDefaults() override;
    void OnAfterLoad(uint32_t mode) override;
    static const char* GetTypeString() { return "Flare"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    dynamic_array<FlareElement>& GetElements() { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

  private:
    dynamic_array<FlareElement> m_Elements{kMemRenderer};
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = false;
};

// The image rectangle (x, y = minimum corner; width, height may be negative after the flip) of
// image `image` in `layout`, shrunk by `halfTexel` and with v flipped (v -> 1 - v): the minimum
// corner is (x, y), the maximum (x + width, y + height). Any layout but 0 and 1 is a grid of
// layout - 1 cells per row (a layout below 2 that is neither is a grid of one cell).
struct FlareImageRect
{
    float umin, vmin, umax, vmax;
};
FlareImageRect GetFlareImageRect(int32_t layout, uint32_t image, float halfTexelX, float halfTexelY);

class FlareLayer : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
  public:
    explicit FlareLayer(MemLabel label);
    // Without a Camera on its object the layer shows nothing (a warning, once per layer).
    void AddToManager() override;
    void RemoveFromManager() override;
    static const char* GetTypeString() { return "FlareLayer"; }

  private:
    bool m_WarnedNoCamera = false;
};

void RegisterFlareClasses();
