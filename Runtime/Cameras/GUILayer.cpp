/*
 * Keeps one process-wide set of GUI element IDs and walks it for two purposes: drawing the
 * elements a camera's mask admits, and finding the one under a screen point. AddElement and
 * RemoveElement only append to a queue, which RenderGUILayer folds into the set. HitTest reads the
 * set as the last RenderGUILayer left it, so an element added since then cannot be hit yet. Both
 * walks look each ID up again, so they skip an ID whose object is gone, and the ID stays in the
 * set until it is removed.
 */
#include "Runtime/Cameras/GUILayer.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
struct PendingElement
{
    // True inserts the ID, false erases it.
    bool add;
    int32_t instanceID;
};

// Elements by ascending instance ID, and the changes not applied yet.
struct GUIElementRegistry
{
    std::set<int32_t> elements;
    std::vector<PendingElement> pending;
};

GUIElementRegistry* g_GUIElements = nullptr;

void CreateGUIElementRegistry()
{
    if (g_GUIElements == nullptr)
        g_GUIElements = new GUIElementRegistry();
}

void DestroyGUIElementRegistry()
{
    delete g_GUIElements;
    g_GUIElements = nullptr;
}

// Replays the changes in queue order, so the last one for an ID decides: add 7 then remove 7
// leaves 7 out, the reverse leaves it in. Adding an ID twice or removing an absent one changes
// nothing.
void ApplyPendingElements(GUIElementRegistry& registry)
{
    for (const PendingElement& change : registry.pending)
    {
        if (change.add)
            registry.elements.insert(change.instanceID);
        else
            registry.elements.erase(change.instanceID);
    }
    registry.pending.clear();
}

// The live element component of a registered ID (null once destroyed).
Behaviour* ResolveElement(int32_t instanceID, GUIElementInterface** element)
{
    Object* object = InstanceIDToObjectNoLoad(instanceID);
    // A missing or unrelated object gives a null behaviour, which dynamic_cast turns into a null
    // element.
    Behaviour* behaviour =
        object != nullptr && object->IsDerivedFrom<Behaviour>() ? static_cast<Behaviour*>(object) : nullptr;
    *element = dynamic_cast<GUIElementInterface*>(behaviour);
    // LocalZ and InMask dereference the game object untested, so a component without one is turned
    // away here.
    return *element != nullptr && behaviour->GetGameObjectPtr() != nullptr ? behaviour : nullptr;
}

float LocalZ(const Behaviour& element)
{
    const Transform* transform = element.GetGameObjectPtr()->QueryTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool InMask(const Behaviour& element, uint32_t mask)
{
    // Masking with 31 keeps the shift inside 32 bits; layer 5 tests bit 0x20.
    return (mask & (1u << (element.GetGameObjectPtr()->GetLayer() & 31u))) != 0;
}
} // namespace

GUILayer::GUILayer(MemLabel label) : Behaviour(label) {}

void GUILayer::AddElement(int32_t instanceID)
{
    // An element may register before the class's init callback has run, so the registry is made on
    // demand.
    CreateGUIElementRegistry();
    g_GUIElements->pending.push_back({true, instanceID});
}

void GUILayer::RemoveElement(int32_t instanceID)
{
    if (g_GUIElements != nullptr)
        g_GUIElements->pending.push_back({false, instanceID});
}

void GUILayer::RenderGUILayer(GUILayer&, uint32_t cameraCullingMask, PassContext& passContext,
                              const Rectf& cameraPixelRect)
{
    if (g_GUIElements == nullptr)
        return;
    ApplyPendingElements(*g_GUIElements);
    if (g_GUIElements->elements.empty())
        return;
    std::vector<std::pair<Behaviour*, GUIElementInterface*>> drawn;
    for (int32_t id : g_GUIElements->elements)
    {
        GUIElementInterface* element = nullptr;
        if (Behaviour* behaviour = ResolveElement(id, &element))
            drawn.emplace_back(behaviour, element);
    }
    std::sort(drawn.begin(), drawn.end(),
              [](const auto& a, const auto& b) { return LocalZ(*a.first) < LocalZ(*b.first); });
    GfxDevice* device = GetGfxDevicePtr();
    const bool sRGBWrite = device != nullptr && device->GetSRGBWrite();
    // The device is shared, so the previous sRGB write state is put back once the elements are
    // drawn.
    if (device != nullptr)
        device->SetSRGBWrite(false);
    for (const auto& [behaviour, element] : drawn)
        if (InMask(*behaviour, cameraCullingMask))
            element->RenderGUIElement(cameraPixelRect, passContext);
    if (device != nullptr)
        device->SetSRGBWrite(sRGBWrite);
}

Behaviour* GUILayer::HitTest(const GUILayer& layer, float screenX, float screenY)
{
    const GameObject* owner = layer.GetGameObjectPtr();
    const Camera* camera = owner != nullptr ? owner->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Rectf r = camera->GetScreenViewportRect();
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenX, screenY, camera->GetNear()));
    // A NaN (an empty viewport) fails both tests.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    if (g_GUIElements == nullptr)
        return nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float px = v.x * (screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f);
    const float py = v.y * (screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f);
    // 4u is the bit of layer 2.
    const uint32_t mask = camera->GetCullingMask() & ~4u;
    Behaviour* kept = nullptr;
    float keptZ = 0.0f;
    for (int32_t id : g_GUIElements->elements)
    {
        GUIElementInterface* element = nullptr;
        Behaviour* behaviour = ResolveElement(id, &element);
        if (behaviour == nullptr || !InMask(*behaviour, mask))
            continue;
        const Rectf e = element->GetScreenRect(r);
        // The right and upper edges are excluded: x 10 with width 20 covers 10 up to but not
        // including 30, so abutting elements do not both claim the edge.
        if (!(e.x <= px && px < e.x + e.width && e.y <= py && py < e.y + e.height))
            continue;
        const float z = LocalZ(*behaviour);
        // The null test lets a first element with negative z in although keptZ starts at 0; the
        // strict comparison keeps the lower ID among equals.
        if (kept == nullptr || z > keptZ)
        {
            kept = behaviour;
            keptZ = z;
        }
    }
    return kept;
}

void RegisterGUILayerClass()
{
    CompleteNativeClass({&TypeContainer<GUILayer>::rtti, TypeOf<Behaviour>(), "GUILayer", "", 92, sizeof(GUILayer),
                         &ProduceObjectOfClass<GUILayer>, false, false, &CreateGUIElementRegistry, nullptr,
                         &DestroyGUIElementRegistry});
}
