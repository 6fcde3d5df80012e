// The natives of the procedural check's ProceduralInputs (Managed/PlayerCheck/ProceduralCheck.api).
#include "Managed/PlayerCheck/ProceduralCheck.h"
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Procedural/ProceduralMaterial.h"

#include <string>
#include <vector>

// Gives the check script a Substance counter that covers no single material, and a way to set one
// colour input on a procedural material found by name and rebuild its textures.
int64_t ProceduralInputs_GetComputedOutputs()
{
    return static_cast<int64_t>(substance::GetCounters().computedOutputs);
}

bool ProceduralInputs_SetColour(qv::Ref<System::String> material, qv::Ref<System::String> input, float r, float g,
                                float b, float a)
{
    if (material.IsNull() || input.IsNull())
        return false;
    const std::string name = material->ToUtf8();
    std::vector<Object*> materials;
    FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials, true);
    for (Object* object : materials)
    {
        auto* procedural = static_cast<ProceduralMaterial*>(object);
        // The first material with this name is changed and ends the search, so later ones with the
        // same name keep their inputs.
        if (name != procedural->GetName())
            continue;
        const float value[4] = {r, g, b, a};
        procedural->SetInputValue(input->ToUtf8().c_str(), value);
        // Runs after the input is written, so the rebuild sees the new colour.
        procedural->RebuildTextures();
        return true;
    }
    return false;
}

#include "Managed/PlayerCheck/ProceduralCheck.natives.inc"
