/*
 * Defines the flare asset's saved fields and defaults, the mapping from a layout and image number
 * to texture coordinates, and the component that switches flares on for a camera. The layer does
 * no drawing itself: joining the manager gives its camera a visibility array, and the draw code
 * shows flares for a camera that has one. The draw code also reads the asset's elements, layout
 * and texture, and calls the rectangle function once per element.
 */
#include "Runtime/Cameras/Flares/Flare.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Flares/FlareManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Textures/Texture.h"

template <typename TransferFunction> void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

Flare::Flare(MemLabel label) : NamedObject(label) {}

void Flare::ResetDefaults()
{
    // After a reset fog is on, whereas the member initializer leaves it off, so an object that is
    // never reset keeps fog off until a load sets it.
    m_Elements.clear();
    m_Elements.push_back(FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

template <typename TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
}

TARVO_IMPLEMENT_TRANSFERS(Flare)

void Flare::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    // Surplus elements stay in the list; the draw code clamps the count when it fills a draw
    // record.
    if (m_Elements.size() > kMaxDrawnFlareElements)
        WarningFormatObject(GetInstanceID(), "Flare '%s' has %zu elements; only the first %u are drawn.", GetName(),
                            m_Elements.size(), kMaxDrawnFlareElements);
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Dereference();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
}

FlareImageRect GetFlareImageRect(int32_t layout, uint32_t image, float halfTexelX, float halfTexelY)
{
    FlareImageRect r{0, 0, 1, 1};
    bool shrinkMinimum = true;
    const int64_t i = image;
    if ((layout == 0 || layout == 1) && i == 0)
        r = {0, 0, 1, 0.5f};
    else if (layout == 0)
    {
        // Image 0 is the upper half; the rest fill a two-column grid below it. Image 3 gives c =
        // 0, row = 1, so u runs 0 to 0.5 and v 0.75 to 1 before the flip.
        const int64_t c = (i - 1) % 2, row = (i - 1) / 2;
        r = {0.5f * c, 0.5f + 0.25f * row, 0.5f * c + 0.5f, 0.75f + 0.25f * row};
    }
    else if (layout == 1 && i == 1)
        r = {0, 0.5f, 0.5f, 0.75f};
    else if (layout == 1 && i == 2)
        r = {0, 0.75f, 0.5f, 1};
    else if (layout == 1)
    {
        // Small images start at number 3, in the right half. Image 4 gives c = 1, row = 0: u 0.75
        // to 1, v 0.5 to 0.625.
        const int64_t c = (i - 3) % 2, row = (i - 3) / 2;
        r = {0.5f + 0.25f * c, 0.5f + 0.125f * row, 0.75f + 0.25f * c, 0.625f + 0.125f * row};
    }
    else
    {
        // Layout 1 was handled above, so k is not zero here. Layout 5 has four columns: image 6
        // gives c = 2, row = 1, so u 0.5 to 0.75 and v 0.25 to 0.5.
        const int64_t k = static_cast<int64_t>(layout) - 1;
        const int64_t c = i % k, row = i / k;
        const float cell = 1.0f / static_cast<float>(k);
        r = {c * cell, row * cell, (c + 1) * cell, (row + 1) * cell};
    }
    if (layout == 1 && i <= 2)
        shrinkMinimum = false;
    if (shrinkMinimum)
    {
        r.umin += halfTexelX;
        r.vmin += halfTexelY;
    }
    r.umax -= halfTexelX;
    r.vmax -= halfTexelY;
    // The flip comes after the shrink, so vmin ends up larger than vmax.
    r.vmin = 1.0f - r.vmin;
    r.vmax = 1.0f - r.vmax;
    return r;
}

FlareLayer::FlareLayer(MemLabel label) : Behaviour(label) {}

void FlareLayer::AddToManager()
{
    if (Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
    else if (!m_WarnedNoCamera)
    {
        m_WarnedNoCamera = true;
        WarningFormatObject(GetInstanceID(), "FlareLayer on '%s' has no Camera; it shows no flares.",
                            GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "");
    }
}

void FlareLayer::RemoveFromManager()
{
    // Looks the camera up again, so with no camera there is nothing to remove.
    if (Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Camera>() : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

void RegisterFlareClasses()
{
    // The flare entry also carries the functions that install the light registry and destroy the
    // flare manager; the layer's entry passes null there.
    CompleteNativeClass({&TypeContainer<Flare>::rtti, TypeOf<NamedObject>(), "Flare", "", 121, sizeof(Flare),
                         &ProduceObjectOfClass<Flare>, false, false, &InstallFlareAndHaloRegistries, nullptr,
                         &DestroyFlareManager});
    CompleteNativeClass({&TypeContainer<FlareLayer>::rtti, TypeOf<Behaviour>(), "FlareLayer", "", 124,
                         sizeof(FlareLayer), &ProduceObjectOfClass<FlareLayer>, false, false, nullptr, nullptr,
                         nullptr});
}
