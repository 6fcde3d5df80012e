#include "Runtime/Procedural/ProceduralModule.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Texture objects are 16-byte aligned.
Object* ProduceProceduralTexture(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(ProceduralTexture), 16, label)) ProceduralTexture(label);
}
} // namespace

void RegisterProceduralModule()
{
    // Not in the engine's fixed class table (it would move pinned class indices): registered here, after it.
    RegisterNativeClass({&TypeContainer<SubstanceArchive>::rtti, TypeOf<NamedObject>(), "SubstanceArchive", "", 184,
                         sizeof(SubstanceArchive), &ProduceObjectOfClass<SubstanceArchive>, false, false, nullptr,
                         nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<ProceduralMaterial>::rtti, TypeOf<Material>(), "ProceduralMaterial", "", 185,
                         sizeof(ProceduralMaterial), &ProduceObjectOfClass<ProceduralMaterial>, false, false, nullptr,
                         nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<ProceduralTexture>::rtti, TypeOf<Texture>(), "ProceduralTexture", "", 186,
                         sizeof(ProceduralTexture), &ProduceProceduralTexture, false, false, nullptr, nullptr,
                         nullptr});
}
