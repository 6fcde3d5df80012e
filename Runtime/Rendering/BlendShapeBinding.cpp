/*
 * Connects animation curves to blend-shape weights by translating between a channel's name, the
 * CRC-32 of that name and its index in the mesh. GenerateBinding hashes the name, BindValue
 * searches the target's mesh for that hash and yields the index, and the float accessors then work
 * with the index alone. One stateless instance serves all targets; a global holds it from
 * registration to unregistration.
 */
#include "Runtime/Rendering/BlendShapeBinding.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include <cstdio>
#include <cstring>

namespace
{
// Non-null exactly while the binding is registered, so it also guards against registering or
// unregistering twice.
BlendShapePropertyBinding* g_BlendShapeBinding = nullptr;

constexpr const char kAttributePrefix[] = "blendShape.";
constexpr const char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";

SkinnedMeshRenderer* AsSkinned(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(target)
                                                                             : nullptr;
}

// Decimal digits that fit in 31 bits, then the closing bracket.
bool ParseChannelIndex(const char* digits, int32_t& out)
{
    int64_t value = 0;
    const char* c = digits;
    // At least one digit is required, which rejects "]" as well as a sign or leading space.
    if (*c < '0' || *c > '9')
        return false;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        value = value * 10 + (*c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the input:
        // "2147483647]" passes, "2147483648]" fails.
        if (value > 0x7FFFFFFF)
            return false;
    }
    if (*c != ']')
        return false;
    out = static_cast<int32_t>(value);
    return true;
}
} // namespace

float BlendShapePropertyBinding::GetFloatValue(Object* target, int channel) const
{
    SkinnedMeshRenderer* renderer = AsSkinned(target);
    // A null target or another type of object reads as weight 0.
    return renderer != nullptr ? renderer->GetBlendShapeWeight(channel) : 0.0f;
}

void BlendShapePropertyBinding::SetFloatValue(Object* target, int channel, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(target))
        renderer->SetBlendShapeWeight(channel, value);
}

bool BlendShapePropertyBinding::GenerateBinding(const char* attributeName, bool isObjectReference,
                                                uint32_t& outAttribute) const
{
    // The array size includes the terminator, so one is subtracted to compare just the 11
    // characters of the prefix.
    if (isObjectReference || attributeName == nullptr ||
        std::strncmp(attributeName, kAttributePrefix, sizeof kAttributePrefix - 1) != 0)
        return false;
    const char* name = attributeName + sizeof kAttributePrefix - 1;
    // Only the part after the prefix is hashed, because BindValue compares the result with the
    // channels' name hashes.
    outAttribute = ComputeCRC32(name, std::strlen(name));
    return true;
}

const void* BlendShapePropertyBinding::BindValue(Object* target, uint32_t attribute, bool isObjectReference,
                                                 int& outChannel) const
{
    SkinnedMeshRenderer* renderer = AsSkinned(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (isObjectReference || mesh == nullptr)
        return nullptr;
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapes().channels;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].nameHash != attribute)
            continue;
        // Written only on a match; the first channel with the hash wins. The index belongs to this
        // mesh, so a target with another mesh needs its own bind.
        outChannel = static_cast<int>(i);
        return TypeOf<float>();
    }
    return nullptr;
}

core::string BlendShapePropertyBinding::PropertyPathToAttribute(Object* target, const char* propertyPath) const
{
    if (propertyPath == nullptr || std::strncmp(propertyPath, kPathPrefix, sizeof kPathPrefix - 1) != 0)
        return core::string();
    int32_t index = 0;
    SkinnedMeshRenderer* renderer = AsSkinned(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || !ParseChannelIndex(propertyPath + sizeof kPathPrefix - 1, index))
        return core::string();
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapes().channels;
    // The parsed index is never negative, so the cast keeps its value and one comparison covers
    // the range.
    if (static_cast<size_t>(index) >= channels.size())
        return core::string();
    core::string out(kAttributePrefix);
    out += channels[static_cast<size_t>(index)].name;
    return out;
}

core::string BlendShapePropertyBinding::AttributeToPropertyPath(uint32_t attribute) const
{
    char text[64];
    // The prefix takes 31 characters, a 32-bit number at most 10, then the bracket and terminator:
    // 43 bytes, within the buffer.
    std::snprintf(text, sizeof text, "%s%u]", kPathPrefix, attribute);
    return core::string(text);
}

void RegisterBlendShapeBinding()
{
    // Without the animation module nothing is created, and the matching unregister call then does
    // nothing.
    if (GetAnimationModule() == nullptr || g_BlendShapeBinding != nullptr)
        return;
    g_BlendShapeBinding = TARVO_NEW(BlendShapePropertyBinding, kMemAnimation)();
    RegisterAnimationBinding(TypeOf<SkinnedMeshRenderer>(), kBlendShapeBindingKind, g_BlendShapeBinding);
}

void UnregisterBlendShapeBinding()
{
    if (g_BlendShapeBinding == nullptr)
        return;
    // Unregister before deleting, so that the animation system does not keep a pointer to a
    // destroyed binding.
    UnregisterAnimationBinding(kBlendShapeBindingKind, g_BlendShapeBinding);
    TARVO_DELETE(g_BlendShapeBinding, kMemAnimation);
    g_BlendShapeBinding = nullptr;
}
