// The natives of Renderer that do more than forward one engine call: the materials (wrapped, with
// the engine's copies and the null-array refusal), world bounds and the sorting layer's ID; and the
// render settings' statics over the active scene's settings.
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererScriptNatives.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using ManagedMaterials = qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>>;

// Shared by the materials and sharedMaterials getters: instantiate selects between the renderer's
// own copies and the shared materials. The result is a new managed array on every call, so writing
// to its elements does not change the renderer until the array is assigned back.
ManagedMaterials RendererMaterialArray(Renderer& renderer, bool instantiate)
{
    // Temporary memory is enough, as the list lives only until the wrappers have been stored in
    // the managed array.
    dynamic_array<Material*> materials(kMemTempAlloc);
    GetRendererMaterialsForScript(renderer, instantiate, materials);
    ManagedMaterials out = qv::Array<qv::Ref<TarvoEngine::Material>>::New(static_cast<int32_t>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        out->Data()[i] = WrapperOf<TarvoEngine::Material>(materials[i]);
    return out;
}

// Null elements and destroyed materials are empty slots (ID 0); a null array changes nothing.
void SetRendererMaterialArray(Renderer& renderer, const ManagedMaterials& value)
{
    // The raise leaves the function, which the Length call below relies on, and it comes before
    // the renderer is touched.
    if (value.IsNull())
        RaiseNullReferenceExceptionFormat("%s", kMaterialArrayIsNullMessage);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // The new elements hold garbage until written, so the loop has to fill each one, including
    // those for empty slots.
    ids.resize_uninitialized(static_cast<size_t>(value->Length()));
    for (int32_t i = 0; i < value->Length(); ++i)
    {
        const Material* material = NativeArgumentOrNull<Material>(value->Data()[i]);
        // Slots keep their positions: an array of a material with ID 12, null and a material with
        // ID 40 becomes 12, 0, 40.
        ids[static_cast<size_t>(i)] = material != nullptr ? material->GetInstanceID() : 0;
    }
    // The list replaces the slots as a whole. An empty managed array arrives here as an empty
    // list, not as a null pointer.
    SetRendererMaterialsFromScript(renderer, &ids);
}

// The active scene's settings: reads answer T{} and writes do nothing without them.
template <typename T, typename Read> T RenderSettingsValue(Read read)
{
    // Looked up on every call and never kept, so a getter follows a change of the active scene.
    const ::RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? read(*settings) : T{};
}

// The writing counterpart of RenderSettingsValue. It returns nothing, so a script gets no sign
// that a write was dropped.
template <typename Write> void ChangeRenderSettings(Write write)
{
    if (::RenderSettings* settings = GetRenderSettingsPtr())
        write(*settings);
}

// Gives the single-material setters the same rule as the array setter: null or destroyed becomes
// ID 0, an empty slot, and raises nothing.
int32_t MaterialIDOrZero(const qv::Ref<TarvoEngine::Material>& value)
{
    const Material* material = NativeArgumentOrNull<Material>(value);
    return material != nullptr ? material->GetInstanceID() : 0;
}
} // namespace

TarvoEngine::Rendering::ShadowCastingMode Renderer_get_shadowCastingMode(qv::Ref<TarvoEngine::Renderer> self)
{
    return static_cast<TarvoEngine::Rendering::ShadowCastingMode>(
        NativeReceiverOf<Renderer>(self).GetShadowCastingMode());
}

qv::Ref<TarvoEngine::Material> Renderer_get_material(qv::Ref<TarvoEngine::Renderer> self)
{
    // Passing true asks for the renderer's own copy, so merely reading this property can create a
    // material. Renderer_get_sharedMaterial passes false and gets the shared one.
    return WrapperOf<TarvoEngine::Material>(GetRendererMaterialForScript(NativeReceiverOf<Renderer>(self), true));
}

void Renderer_set_material(qv::Ref<TarvoEngine::Renderer> self, qv::Ref<TarvoEngine::Material> value)
{
    // The same call as in Renderer_set_sharedMaterial: the two properties differ in what they
    // read, not in how they are assigned.
    SetRendererMaterialFromScript(NativeReceiverOf<Renderer>(self), MaterialIDOrZero(value));
}

qv::Ref<TarvoEngine::Material> Renderer_get_sharedMaterial(qv::Ref<TarvoEngine::Renderer> self)
{
    return WrapperOf<TarvoEngine::Material>(GetRendererMaterialForScript(NativeReceiverOf<Renderer>(self), false));
}

void Renderer_set_sharedMaterial(qv::Ref<TarvoEngine::Renderer> self, qv::Ref<TarvoEngine::Material> value)
{
    SetRendererMaterialFromScript(NativeReceiverOf<Renderer>(self), MaterialIDOrZero(value));
}

ManagedMaterials Renderer_get_materials(qv::Ref<TarvoEngine::Renderer> self)
{
    return RendererMaterialArray(NativeReceiverOf<Renderer>(self), true);
}

void Renderer_set_materials(qv::Ref<TarvoEngine::Renderer> self, ManagedMaterials value)
{
    // Both array setters end in the same helper, so here too only the getters tell the copies from
    // the shared materials.
    SetRendererMaterialArray(NativeReceiverOf<Renderer>(self), value);
}

ManagedMaterials Renderer_get_sharedMaterials(qv::Ref<TarvoEngine::Renderer> self)
{
    return RendererMaterialArray(NativeReceiverOf<Renderer>(self), false);
}

void Renderer_set_sharedMaterials(qv::Ref<TarvoEngine::Renderer> self, ManagedMaterials value)
{
    SetRendererMaterialArray(NativeReceiverOf<Renderer>(self), value);
}

// Bounds with zero extents read as all zero, wherever their centre is.
void Renderer_INTERNAL_get_bounds(qv::Ref<TarvoEngine::Renderer> self, TarvoEngine::Bounds& value)
{
    const AABB& bounds = NativeReceiverOf<Renderer>(self).GetWorldAABB();
    // All three axes have to be exactly zero. A flat box with extents (1, 0, 1) keeps its centre,
    // while extents (0, 0, 0) around (5, 1, 2) read as centre (0, 0, 0).
    const bool empty = bounds.m_Extent.x == 0 && bounds.m_Extent.y == 0 && bounds.m_Extent.z == 0;
    value.m_Center = empty ? TarvoEngine::Vector3{} : ManagedValueOf(bounds.m_Center);
    value.m_Extents = empty ? TarvoEngine::Vector3{} : ManagedValueOf(bounds.m_Extent);
}

int32_t Renderer_get_sortingLayerID(qv::Ref<TarvoEngine::Renderer> self)
{
    return static_cast<int32_t>(NativeReceiverOf<Renderer>(self).GetSortingLayerID());
}

// ---- LineRenderer ----

// ---- Gradient: the managed gradient's first field holds the native one ---------------------------------

void Gradient_Init(qv::Ref<TarvoEngine::Gradient> self)
{
    // Init needs an object to store the pointer in, so null raises here, while Gradient_Cleanup
    // lets it pass.
    if (self.IsNull())
        qv::ThrowNullReference();
    // A gradient held before is freed, not lost.
    if (::Gradient* earlier = self->GetNative())
        TARVO_DELETE(earlier, kMemScriptingNativeRuntime);
    // The managed object now owns this block. It has to be freed under the same memory label, as
    // Gradient_Cleanup does.
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(::Gradient, kMemScriptingNativeRuntime)()));
}

void Gradient_Cleanup(qv::Ref<TarvoEngine::Gradient> self)
{
    if (self.IsNull())
        return;
    ::Gradient* gradient = self->GetNative();
    // Zeroed first: the finalizer after an explicit Cleanup never reaches the freed gradient.
    self->SetNativeOperation(0);
    // Null when the gradient was never initialised or has already been cleaned up, which makes a
    // repeated Cleanup harmless.
    if (gradient != nullptr)
        TARVO_DELETE(gradient, kMemScriptingNativeRuntime);
}

bool RenderSettings_get_fog()
{
    return RenderSettingsValue<bool>([](const ::RenderSettings& s) { return s.GetUseFog(); });
}

void RenderSettings_set_fog(bool value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetUseFog(value); });
}

TarvoEngine::FogMode RenderSettings_get_fogMode()
{
    // Converted by number, as in the setter, so the managed FogMode has to match the values stored
    // in the settings.
    return RenderSettingsValue<TarvoEngine::FogMode>([](const ::RenderSettings& s)
                                                     { return static_cast<TarvoEngine::FogMode>(s.GetFogMode()); });
}

void RenderSettings_set_fogMode(TarvoEngine::FogMode value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetFogMode(static_cast<int32_t>(value)); });
}

void RenderSettings_INTERNAL_get_fogColor(TarvoEngine::Color& value)
{
    // The out value is assigned in either case: without settings the caller gets a default colour,
    // not whatever it passed in.
    value = RenderSettingsValue<TarvoEngine::Color>([](const ::RenderSettings& s)
                                                    { return ManagedValueOf(s.GetFogColor()); });
}

void RenderSettings_INTERNAL_set_fogColor(TarvoEngine::Color& value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetFogColor(ToNative(value)); });
}

float RenderSettings_get_fogDensity()
{
    return RenderSettingsValue<float>([](const ::RenderSettings& s) { return s.GetFogDensity(); });
}

void RenderSettings_set_fogDensity(float value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetFogDensity(value); });
}

float RenderSettings_get_fogStartDistance()
{
    // Start and end distance map to the linear fog range, while fogDensity is a separate value;
    // setting one does not convert the other.
    return RenderSettingsValue<float>([](const ::RenderSettings& s) { return s.GetLinearFogStart(); });
}

void RenderSettings_set_fogStartDistance(float value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetLinearFogStart(value); });
}

float RenderSettings_get_fogEndDistance()
{
    return RenderSettingsValue<float>([](const ::RenderSettings& s) { return s.GetLinearFogEnd(); });
}

void RenderSettings_set_fogEndDistance(float value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetLinearFogEnd(value); });
}

void RenderSettings_INTERNAL_get_ambientLight(TarvoEngine::Color& value)
{
    // The managed ambientLight is the sky colour of the native ambient settings, and the setter
    // writes that same colour.
    value = RenderSettingsValue<TarvoEngine::Color>([](const ::RenderSettings& s)
                                                    { return ManagedValueOf(s.GetAmbientSkyColor()); });
}

void RenderSettings_INTERNAL_set_ambientLight(TarvoEngine::Color& value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetAmbientSkyColor(ToNative(value)); });
}

float RenderSettings_get_haloStrength()
{
    return RenderSettingsValue<float>([](const ::RenderSettings& s) { return s.GetHaloStrength(); });
}

void RenderSettings_set_haloStrength(float value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetHaloStrength(value); });
}

float RenderSettings_get_flareStrength()
{
    return RenderSettingsValue<float>([](const ::RenderSettings& s) { return s.GetFlareStrength(); });
}

void RenderSettings_set_flareStrength(float value)
{
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetFlareStrength(value); });
}

qv::Ref<TarvoEngine::Material> RenderSettings_get_skybox()
{
    const ::RenderSettings* settings = GetRenderSettingsPtr();
    // Written out rather than passed through RenderSettingsValue; without settings the script
    // reads null.
    return settings != nullptr ? WrapperOf<TarvoEngine::Material>(settings->GetSkyboxMaterial()) : nullptr;
}

void RenderSettings_set_skybox(qv::Ref<TarvoEngine::Material> value)
{
    // Null and destroyed materials both arrive as a null pointer, which is passed on to the
    // settings as no skybox.
    Material* material = NativeArgumentOrNull<Material>(value);
    ChangeRenderSettings([&](::RenderSettings& s) { s.SetSkyboxMaterial(material); });
}

// The native adaptors and tables generated from Renderer.api and Gradient.api.
#include "Managed/TarvoEngine/Gradient.natives.inc"
#include "Managed/TarvoEngine/Renderer.natives.inc"
