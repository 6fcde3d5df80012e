/*
 * Gives scripts access to a renderer's materials, passing each call on to Renderer and choosing
 * between its own copies and the shared slots.
 */
#include "Runtime/Rendering/RendererScriptNatives.h"

#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"

const char* const kMaterialArrayIsNullMessage = "material array is null";

Material* GetRendererMaterialForScript(Renderer& renderer, bool instantiate)
{
    // Needs no count check, since GetMaterialInstance grows an empty list; the shared read below
    // must not index one.
    if (instantiate)
        return renderer.GetMaterialInstance(0);
    return renderer.GetMaterialCount() > 0 ? renderer.GetSharedMaterial(0) : nullptr;
}

void GetRendererMaterialsForScript(Renderer& renderer, bool instantiate, dynamic_array<Material*>& out)
{
    const int count = renderer.GetMaterialCount();
    out.resize_uninitialized(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = instantiate ? renderer.GetMaterialInstance(i) : renderer.GetSharedMaterial(i);
}

void SetRendererMaterialFromScript(Renderer& renderer, int32_t materialInstanceID)
{
    // Counts 0 and 1 become 1; three slots stay three, with only the first replaced.
    if (renderer.GetMaterialCount() < 2)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(0, materialInstanceID);
}

bool SetRendererMaterialsFromScript(Renderer& renderer, const dynamic_array<int32_t>* instanceIDs)
{
    if (instanceIDs == nullptr)
        return false;
    // An empty array isn't null: it removes all slots and answers true.
    const int count = static_cast<int>(instanceIDs->size());
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        renderer.SetMaterial(i, (*instanceIDs)[static_cast<size_t>(i)]);
    return true;
}
