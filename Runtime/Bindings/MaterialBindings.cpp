// The natives of Shader and Material that do more than forward one engine call: look-ups by name,
// the global shader state, creation, value-type properties, textures and SetPass.
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Resolves managed shader and material objects to their native ones, converts the value types and
// forwards the call. Global setters write to one shared pass context and do nothing while there is
// none; vectors and matrices also need a graphics device. Material setters work on the material
// itself, with properties addressed by the integer IDs that Shader_PropertyToID makes from names.
// The creation natives build a native material and bind it to the managed object already under
// construction. SetPass uses both sides: it applies a material's pass to the global context.
void SetGlobalKeyword(const qv::Ref<System::String>& keyword, bool enabled)
{
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return;
    const int index = ShaderKeywordRegistry::GetIndex(ScriptingStringObjectToCoreString(keyword.get()).c_str());
    if (enabled)
        context->keywords.Enable(index);
    else
        context->keywords.Disable(index);
}

// The texture with what it supplies to the property sheet (none for a null or destroyed texture).
void SetMaterialTexture(Material& material, int32_t nameID, Texture* texture)
{
    // Clearing is written as instance ID 0 with no record, which removes what an earlier texture
    // supplied along with the reference.
    if (texture == nullptr)
    {
        material.SetTexture(nameID, 0, nullptr);
        return;
    }
    TextureReferenceRecord record;
    // The record is passed on only when it was filled in. If the lookup fails the instance ID is
    // still stored, just without texture data for the property sheet.
    const bool resolved = ResolveSavedTexture(texture->GetInstanceID(), record);
    material.SetTexture(nameID, texture->GetInstanceID(), resolved ? &record : nullptr);
}

// The last step of all three creation natives: it ties the managed object being constructed to its
// new native material, so later calls on that object can find it.
template <typename Managed> void BindNewMaterial(const qv::Ref<Managed>& mono, Material* material)
{
    BindScriptingWrapper(mono.get(), material);
}
} // namespace

// ---- Shader ------------------------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Shader> Shader_Find(qv::Ref<System::String> name)
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    // Without a script mapper the result is null rather than an exception, so managed callers must
    // test what they get back.
    if (mapper == nullptr)
        return nullptr;
    // Looked up by the converted text itself: a find every frame makes no string.
    return WrapperOf<TarvoEngine::Shader>(mapper->FindShader(ScriptingStringUtf8(name.get()).View()));
}

void Shader_EnableKeyword(qv::Ref<System::String> keyword)
{
    SetGlobalKeyword(keyword, true);
}

void Shader_DisableKeyword(qv::Ref<System::String> keyword)
{
    SetGlobalKeyword(keyword, false);
}

int32_t Shader_get_globalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

void Shader_set_globalMaximumLOD(int32_t value)
{
    SetGlobalMaximumShaderLOD(value);
}

void Shader_SetGlobalFloatImpl(int32_t nameID, float value)
{
    // Floats go into the context alone, so unlike vectors and matrices they can be set without a
    // device.
    if (PassContext* context = GetGlobalPassContextPtr())
        SetGlobalFloat(*context, nameID, value);
}

// Without a device (a tool that builds scenes) there is nowhere to publish to.
void Shader_INTERNAL_CALL_SetGlobalVectorImpl(int32_t nameID, TarvoEngine::Vector4& vec)
{
    PassContext* context = GetGlobalPassContextPtr();
    if (GfxDevice* device = GetGfxDevicePtr(); context != nullptr && device != nullptr)
        SetGlobalVector(*context, *device, nameID, Vector4f(vec.x, vec.y, vec.z, vec.w));
}

void Shader_INTERNAL_CALL_SetGlobalMatrixImpl(int32_t nameID, TarvoEngine::Matrix4x4& mat)
{
    PassContext* context = GetGlobalPassContextPtr();
    if (GfxDevice* device = GetGfxDevicePtr(); context != nullptr && device != nullptr)
        SetGlobalMatrix(*context, *device, nameID, ToNative(mat));
}

void Shader_SetGlobalTextureImpl(int32_t nameID, qv::Ref<TarvoEngine::Texture> tex)
{
    // A null texture is passed on as null instead of being refused.
    if (PassContext* context = GetGlobalPassContextPtr())
        SetGlobalTexture(*context, nameID, NativeArgumentOrNull<Texture>(tex));
}

int32_t Shader_PropertyToID(qv::Ref<System::String> name)
{
    // A null name gets -1 and is never given to the name table.
    if (name.IsNull())
        return -1;
    return PropertyIDFromName(ScriptingStringObjectToCoreString(name.get()).c_str());
}

// ---- Material ----------------------------------------------------------------------------------------------

void Material_set_shader(qv::Ref<TarvoEngine::Material> self, qv::Ref<TarvoEngine::Shader> value)
{
    // The two helpers differ on purpose: the material must resolve to an object because a
    // reference is needed, while the shader may be null and is passed on as such.
    NativeReceiverOf<Material>(self).SetShader(NativeArgumentOrNull<Shader>(value));
}

void Material_SetIntImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID, int32_t value)
{
    // Integers are stored as floats, so they are exact only up to 2^24 in size: 16777217 is stored
    // as 16777216.
    NativeReceiverOf<Material>(self).SetFloat(nameID, static_cast<float>(value));
}

// Colours and vectors are one store: a vector is set as a colour.
void Material_INTERNAL_CALL_SetVectorImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID,
                                          TarvoEngine::Vector4& vector)
{
    NativeReceiverOf<Material>(self).SetColor(nameID, ColorRGBAf(vector.x, vector.y, vector.z, vector.w));
}

void Material_SetTextureImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID, qv::Ref<TarvoEngine::Texture> value)
{
    // The receiver is resolved before the texture argument, so a bad material is dealt with first.
    Material& material = NativeReceiverOf<Material>(self);
    SetMaterialTexture(material, nameID, NativeArgumentOrNull<Texture>(value));
}

void Material_INTERNAL_CALL_GetVectorImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID,
                                          TarvoEngine::Vector4& value)
{
    // The counterpart of SetVector: x, y, z and w come back from r, g, b and a in the same order.
    const ColorRGBAf c = NativeReceiverOf<Material>(self).GetColor(nameID);
    value = TarvoEngine::Vector4{c.r, c.g, c.b, c.a};
}

qv::Ref<TarvoEngine::Texture> Material_GetTextureImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID)
{
    // The material keeps only an instance ID. The PPtr turns it back into an object, and the
    // managed wrapper is made from that.
    const PPtr<Texture> texture(NativeReceiverOf<Material>(self).GetTextureInstanceID(nameID));
    return WrapperOf<TarvoEngine::Texture>(texture);
}

// Offset and scale are stored together: each setter keeps the other half.
void Material_INTERNAL_CALL_SetTextureOffsetImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID,
                                                 TarvoEngine::Vector2& offset)
{
    Material& material = NativeReceiverOf<Material>(self);
    // The packed vector holds the scale in x and y and the offset in z and w. With (2, 2, 0, 0)
    // stored, setting the offset to (0.5, 0) writes back (2, 2, 0.5, 0).
    const Vector4f current = material.GetTextureScaleAndOffset(nameID);
    material.SetTextureScaleAndOffset(nameID, Vector2f(current.x, current.y), Vector2f(offset.x, offset.y));
}

void Material_INTERNAL_CALL_SetTextureScaleImpl(qv::Ref<TarvoEngine::Material> self, int32_t nameID,
                                                TarvoEngine::Vector2& scale)
{
    Material& material = NativeReceiverOf<Material>(self);
    const Vector4f current = material.GetTextureScaleAndOffset(nameID);
    // The mirror of the offset setter: the new scale goes in, and z and w are written back
    // unchanged.
    material.SetTextureScaleAndOffset(nameID, Vector2f(scale.x, scale.y), Vector2f(current.z, current.w));
}

bool Material_SetPass(qv::Ref<TarvoEngine::Material> self, int32_t pass)
{
    Material& material = NativeReceiverOf<Material>(self);
    const int passCount = material.GetPassCount();
    // Valid passes run from 0 to passCount - 1, so with two passes index 2 fails. The failure is
    // logged against the material and returned as false; nothing is raised.
    if (pass < 0 || pass >= passCount)
    {
        ErrorFormatObject(material.GetInstanceID(),
                          "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                          material.GetName(), passCount);
        return false;
    }
    PassContext* context = GetGlobalPassContextPtr();
    Shader* shader = material.GetShader();
    // Tested after the range check, so a wrong pass number is still reported when there is no
    // context to apply it to.
    if (context == nullptr || shader == nullptr)
        return false;
    // The channels the pass reads are what GL.Begin and DrawMeshNow hand to the device.
    int32_t channels = -1;
    material.SetPass(pass, *context, shader->GetActiveSubShaderIndex(), &channels);
    // The starting value -1 doubles as the failure mark: if it is still there after the call, no
    // channels were reported and the pass counts as not set.
    return channels != -1;
}

void Material_Internal_CreateWithString(qv::Ref<TarvoEngine::Material> mono, qv::Ref<System::String>)
{
    ErrorString("Trying to create a material from string - this is no longer supported.");
    // The managed object still gets a native material, using the error shader, so later calls on
    // it have something to work on. The source string is ignored.
    BindNewMaterial(mono, Material::CreateMaterial(GetErrorShader(), 0));
}

void Material_Internal_CreateWithShader(qv::Ref<TarvoEngine::Material> mono, qv::Ref<TarvoEngine::Shader> shader)
{
    // A reference is required here, so a null shader is not accepted in the way
    // Material_set_shader accepts one.
    Shader& native = NativeReceiverOf<Shader>(shader);
    BindNewMaterial(mono, Material::CreateMaterial(&native, 0));
}

void Material_Internal_CreateWithMaterial(qv::Ref<TarvoEngine::Material> mono, qv::Ref<TarvoEngine::Material> source)
{
    Material& native = NativeReceiverOf<Material>(source);
    // The copy is a separate native material bound to the new managed object; the source keeps its
    // own.
    BindNewMaterial(mono, Material::CreateMaterialCopy(native, 0));
}

void Material_CopyPropertiesFromMaterial(qv::Ref<TarvoEngine::Material> self, qv::Ref<TarvoEngine::Material> mat)
{
    Material& material = NativeReceiverOf<Material>(self);
    Material* source = NativeArgumentOrNull<Material>(mat);
    // A null source is logged and leaves the target's properties as they were.
    if (source == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    material.CopyPropertiesFromMaterial(*source);
}

void Material_EnableKeyword(qv::Ref<TarvoEngine::Material> self, qv::Ref<System::String> keyword)
{
    // The converted string is a temporary that lives until the call returns, so the pointer is
    // good for this call only.
    NativeReceiverOf<Material>(self).EnableKeyword(ScriptingStringObjectToCoreString(keyword.get()).c_str());
}

void Material_DisableKeyword(qv::Ref<TarvoEngine::Material> self, qv::Ref<System::String> keyword)
{
    NativeReceiverOf<Material>(self).DisableKeyword(ScriptingStringObjectToCoreString(keyword.get()).c_str());
}

// The native adaptors and tables generated from Material.api.
#include "Managed/TarvoEngine/Material.natives.inc"
