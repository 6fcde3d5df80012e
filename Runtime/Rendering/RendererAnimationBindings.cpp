/*
 * Lets animation curves read and write a renderer's material slots, material properties and
 * receive-shadows switch. For the first two, GenerateBinding turns an attribute string into a
 * number, GetValueType turns that into the slot or word to bind, and the getters and setters then
 * use it on a target object. A property word carries a name hash before binding and a property ID
 * after it. Targets that aren't renderers read as zero and ignore writes.
 */
#include "Runtime/Rendering/RendererAnimationBindings.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/GenericPropertyBinding.h"
#include "Runtime/Modules/GlobalIlluminationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <cstring>

namespace
{
RendererAnimationBinding* g_SlotBinding = nullptr;
RendererMaterialAnimationBinding* g_MaterialBinding = nullptr;
GenericPropertyBinding* g_GenericBinding = nullptr;

// Arrays rather than pointers, so that sizeof less the terminator gives the prefix length.
constexpr const char kSlotPrefix[] = "m_Materials.Array.data[";
constexpr const char kMaterialPrefix[] = "material.";
// Realtime lightmap indices above this mark "none".
constexpr uint16_t kLastRealtimeLightmapIndex = 0xFFFD;

// The type check must precede the static_cast; a null or foreign object gives null, which callers
// turn into a no-op or a zero.
Renderer* AsRenderer(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<Renderer>() ? static_cast<Renderer*>(target) : nullptr;
}

int32_t PropertyOf(uint32_t word)
{
    return static_cast<int32_t>(word & kMaterialBindingPropertyMask);
}
// The mask drops the colour and float flags before the shift: word 0x60000005 gives component 2,
// with property 5 and the colour flag set.
int ComponentOf(uint32_t word)
{
    return static_cast<int>((word & kMaterialBindingComponentMask) >> kMaterialBindingComponentShift);
}

// The value of a bound word in a sheet; false when the sheet lacks the property.
bool ReadFromSheet(const ShaderPropertySheet& sheet, uint32_t word, float& out)
{
    const int32_t id = PropertyOf(word);
    if (word & kMaterialBindingFloatFlag)
    {
        const int position = sheet.FindProperty(id, kShaderPropFloat);
        if (position < 0)
            return false;
        out = sheet.GetFloat(position);
        return true;
    }
    const int position = sheet.FindProperty(id, kShaderPropVector);
    if (position < 0)
        return false;
    out = sheet.GetVector(position)[ComponentOf(word)];
    return true;
}

float GetReceiveShadows(Object* target)
{
    Renderer* renderer = AsRenderer(target);
    return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
}

// A curve can pass through values between 0 and 1, hence the cut-off: 0.5 and -1 switch shadows
// on, 0.001 and below switch them off, and NaN fails the comparison and counts as off.
void SetReceiveShadows(Object* target, float value)
{
    if (Renderer* renderer = AsRenderer(target))
        renderer->SetReceiveShadows(std::fabs(value) > 0.001f);
}
} // namespace

bool ParseMaterialSlot(const char* digits, uint32_t& slot)
{
    uint64_t value = 0;
    const char* c = digits;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Checked after each digit, so the value fits 31 bits before the next multiplication and
        // the 64-bit sum can't wrap. 2147483647 passes, 2147483648 is refused.
        if (value > 0x7FFFFFFFu)
            return false;
    }
    // No digits at all, as in "]", is refused rather than read as slot 0.
    if (c == digits)
        return false;
    slot = static_cast<uint32_t>(value);
    return true;
}

float RendererAnimationBinding::GetFloatValue(Object*, int) const
{
    return 0.0f;
}

void RendererAnimationBinding::SetFloatValue(Object*, int, float) const {}

void RendererAnimationBinding::SetObjectReferenceValue(Object* target, int slot, int32_t instanceID) const
{
    Renderer* renderer = AsRenderer(target);
    // The unsigned comparison covers both ends: slot -1 becomes 4294967295 and fails. A slot past
    // the count is ignored; the list doesn't grow.
    if (renderer != nullptr && static_cast<uint32_t>(slot) < static_cast<uint32_t>(renderer->GetMaterialCount()))
        renderer->SetMaterial(slot, instanceID);
}

int32_t RendererAnimationBinding::GetObjectReferenceValue(Object* target, int slot) const
{
    Renderer* renderer = AsRenderer(target);
    if (renderer == nullptr || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterialID(slot);
}

// For "m_Materials.Array.data[3]" the attribute is the slot number 3 itself, not a hash, so
// GetValueType can pass it straight on. outAttribute is written only on success.
bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool isObjectReference,
                                               uint32_t& outAttribute) const
{
    if (!isObjectReference || attribute == nullptr || std::strncmp(attribute, kSlotPrefix, sizeof kSlotPrefix - 1) != 0)
        return false;
    const char* digits = attribute + sizeof kSlotPrefix - 1;
    if (std::strchr(digits, ']') == nullptr)
        return false;
    uint32_t slot = 0;
    if (!ParseMaterialSlot(digits, slot))
        return false;
    outAttribute = slot;
    return true;
}

const void* RendererAnimationBinding::GetValueType(uint32_t attribute, bool isObjectReference, int& outSlot) const
{
    if (!isObjectReference)
        return nullptr;
    outSlot = static_cast<int>(attribute);
    return TypeOf<Material>();
}

float RendererMaterialAnimationBinding::GetFloatValue(Object* target, int word) const
{
    Renderer* renderer = AsRenderer(target);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t w = static_cast<uint32_t>(word);
    float value = 0.0f;
    // The renderer's own sheet comes first because SetFloatValue writes there; otherwise a read
    // would return the material's value instead of the animated one.
    if (const ShaderPropertySheet* own = renderer->GetTransformInfo().customProperties)
        if (ReadFromSheet(*own, w, value))
            return value;
    // The first slot whose material has the property answers; empty slots are passed over.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = renderer->GetSharedMaterial(i);
        if (material == nullptr || !material->HasProperty(PropertyOf(w)))
            continue;
        if (w & kMaterialBindingFloatFlag)
            return material->GetFloat(PropertyOf(w));
        return material->GetVector(PropertyOf(w))[ComponentOf(w)];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(Object* target, int word, float value) const
{
    Renderer* renderer = AsRenderer(target);
    if (renderer == nullptr)
        return;
    const uint32_t w = static_cast<uint32_t>(word);
    const int32_t id = PropertyOf(w);
    ShaderPropertySheet& sheet = renderer->GetOrCreateCustomProperties();
    if (w & kMaterialBindingFloatFlag)
    {
        sheet.SetFloat(id, 0, value);
        return;
    }
    const int component = ComponentOf(w);
    const bool color = (w & kMaterialBindingColorFlag) != 0;
    sheet.SetVectorComponent(id, component, Vector4f(0.0f, 0.0f, 0.0f, color ? 1.0f : 0.0f),
                             color ? kShaderPropFlagGammaColor : 0, value);
    // Only a write to component 2 goes on to global illumination, so animating red, green and blue
    // sends one update, not three. Indices 0xFFFE and 0xFFFF stop here.
    if (component != 2 || renderer->GetTransformInfo().dynamicLightmapIndex > kLastRealtimeLightmapIndex)
        return;
    static const FastPropertyName kEmission("_EmissionColor");
    if (id != kEmission.index)
        return;
    if (IEnlighten* gi = GetGlobalIlluminationInterface())
    {
        // The module takes the colour in gamma space: the written value before any conversion.
        const int position = sheet.FindProperty(id, kShaderPropVector);
        // Red, green and alpha are read back from the sheet, so red and green must be written
        // before blue to be part of the same update.
        Vector4f v = position >= 0 ? sheet.GetVector(position) : Vector4f(0, 0, 0, 1);
        gi->SetRendererEmission(renderer, ColorRGBAf(v.x, v.y, value, v.w));
    }
}

void RendererMaterialAnimationBinding::SetObjectReferenceValue(Object*, int, int32_t) const {}

int32_t RendererMaterialAnimationBinding::GetObjectReferenceValue(Object*, int) const
{
    return 0;
}

// "material._Glossiness" becomes its hash with the float flag. "material._Color.g" becomes the
// hash of "_Color" with component 1 and the colour flag, that is, with 0x50000000 added.
bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool isObjectReference,
                                                       uint32_t& outAttribute) const
{
    if (isObjectReference || attribute == nullptr ||
        std::strncmp(attribute, kMaterialPrefix, sizeof kMaterialPrefix - 1) != 0)
        return false;
    const char* name = attribute + sizeof kMaterialPrefix - 1;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
    {
        // Nothing reads this object; constructing it interns the name, so that GetValueType can
        // later find the property from its hash alone.
        FastPropertyName interned(name);
        outAttribute = FastPropertyName::GetNameHash(name) | kMaterialBindingFloatFlag;
        return true;
    }
    // Exactly one character must follow the first dot, so "_Color." and "_Color.rg" are both
    // refused.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    uint32_t component = 0, colorFlag = 0;
    // Colour letters set the flag, then fall through to share a component with their vector twin:
    // r with x, g with y, b with z, a with w.
    switch (dot[1])
    {
    case 'r':
        colorFlag = kMaterialBindingColorFlag;
        [[fallthrough]];
    case 'x':
        component = 0;
        break;
    case 'g':
        colorFlag = kMaterialBindingColorFlag;
        [[fallthrough]];
    case 'y':
        component = 1;
        break;
    case 'b':
        colorFlag = kMaterialBindingColorFlag;
        [[fallthrough]];
    case 'z':
        component = 2;
        break;
    case 'a':
        colorFlag = kMaterialBindingColorFlag;
        [[fallthrough]];
    case 'w':
        component = 3;
        break;
    default:
        return false;
    }
    const core::string property(name, static_cast<size_t>(dot - name));
    FastPropertyName interned(property.c_str());
    outAttribute =
        FastPropertyName::GetNameHash(property.c_str()) | (component << kMaterialBindingComponentShift) | colorFlag;
    return true;
}

const void* RendererMaterialAnimationBinding::GetValueType(uint32_t attribute, bool isObjectReference,
                                                           int& outWord) const
{
    if (isObjectReference)
        return nullptr;
    FastPropertyName property;
    property.InitFromNameHash(attribute & kMaterialBindingPropertyMask);
    // Only the low 28 bits change from hash to ID; component and flags pass through. Masking the
    // index keeps it out of those top bits.
    outWord = static_cast<int>((static_cast<uint32_t>(property.index) & kMaterialBindingPropertyMask) |
                               (attribute & ~kMaterialBindingPropertyMask));
    return TypeOf<float>();
}

void RegisterRendererAnimationBindings()
{
    // The slot binding stands for all three, as they are made and destroyed together; a second
    // call changes nothing.
    if (GetAnimationModule() == nullptr || g_SlotBinding != nullptr)
        return;
    g_SlotBinding = TARVO_NEW(RendererAnimationBinding, kMemAnimation)();
    g_MaterialBinding = TARVO_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    g_GenericBinding = TARVO_NEW(GenericPropertyBinding, kMemAnimation)();
    RegisterAnimationBinding(TypeOf<Renderer>(), kRendererMaterialSlotBindingKind, g_SlotBinding);
    RegisterAnimationBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBindingKind, g_MaterialBinding);
    g_GenericBinding->RegisterProperty("m_ReceiveShadows", TypeOf<float>(), &GetReceiveShadows, &SetReceiveShadows);
    RegisterAnimationBinding(TypeOf<Renderer>(), kRendererReceiveShadowsBindingKind, g_GenericBinding);
}

void CleanupRendererAnimationBindings()
{
    if (g_SlotBinding == nullptr)
        return;
    // Unregistering comes before deletion, so that no registered binding points to freed memory.
    UnregisterAnimationBinding(kRendererMaterialSlotBindingKind, g_SlotBinding);
    UnregisterAnimationBinding(kRendererMaterialPropertyBindingKind, g_MaterialBinding);
    UnregisterAnimationBinding(kRendererReceiveShadowsBindingKind, g_GenericBinding);
    TARVO_DELETE(g_SlotBinding, kMemAnimation);
    TARVO_DELETE(g_MaterialBinding, kMemAnimation);
    TARVO_DELETE(g_GenericBinding, kMemAnimation);
    // Null pointers let registration run again and make a second clean-up return at once.
    g_SlotBinding = nullptr;
    g_MaterialBinding = nullptr;
    g_GenericBinding = nullptr;
}
