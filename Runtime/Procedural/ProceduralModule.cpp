#include "Runtime/Procedural/ProceduralModule.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Texture objects are 16-byte aligned.
Object* ProduceProceduralTexture(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(ProceduralTexture), 16, label)) ProceduralTexture(label);
}

// The system (and its worker) lives from the module's start-up to its shut-down.
void StartProceduralModule(ModuleRegistry&)
{
    CreateSubstanceSystem(true);
    Material::SetInstanceMaker(&MakeProceduralMaterialInstance);
}

void StopProceduralModule(ModuleRegistry&)
{
    Material::SetInstanceMaker(nullptr);
    DestroySubstanceSystem();
}
} // namespace

Material* MakeProceduralMaterialInstance(const Material& shared)
{
    if (shared.GetTypeRecord() != TypeOf<ProceduralMaterial>())
        return nullptr;
    return ProceduralMaterial::Clone(static_cast<const ProceduralMaterial&>(shared));
}

void RegisterProceduralModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&StartProceduralModule);
    registry.moduleShutdown.Register(&StopProceduralModule);
}

void RegisterProceduralClasses()
{
    // Not in the engine's fixed class table (it would move pinned class indices): a class list of its
    // own, registered with the others before the type indices are given out (a module's
    // registration comes after, and objects of classes without indices are found by no search).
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
