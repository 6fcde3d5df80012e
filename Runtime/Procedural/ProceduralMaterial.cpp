/*
 * Keeps a procedural material's inputs, output textures and package link in step and asks the
 * SubstanceSystem for generations. Loading resolves the package and textures and may queue a first
 * request. Setters only store values and mark changes, so several inputs can be set before one
 * RebuildTextures. A ProceduralMaterialData record carries a copy of this state to the worker, and
 * SetData merges it back. m_Flags steers the steps: the failed bit blocks SetInputValue, and the
 * clone bit turns the first rebuild into SetupClone.
 */
#include "Runtime/Procedural/ProceduralMaterial.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Zero covers kit types 5 to 7 as well as values outside 0 to 10; SetInput reads it as having no
// numeric components to round, clamp or compare. Type 3 gives 4, type 8 gives 2.
int SubstanceInput::GetComponentCount() const
{
    static const int kComponents[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kComponents[internalType] : 0;
}

ProceduralMaterial::ProceduralMaterial(MemLabel label) : Material(label) {}

// Two full passes make a name match anywhere in the list win over a label match that comes
// earlier. The result points into m_Inputs, so it must not be kept across anything that replaces
// that vector, such as SetData.
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValue(const char* name, const float value[4])
{
    if (IsGamePlaying() && m_LoadingBehavior == 3)
    {
        WarningFormatObject(GetInstanceID(),
                            "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.",
                            GetName());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || (m_Flags & kProceduralFailed) != 0)
        return;
    SubstanceInputValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    SetInput(*input, v);
}

namespace
{
// Truncation toward zero, saturated to the int32 range (the bounds default to -FLT_MAX..FLT_MAX).
float Truncate(float v)
{
    return float(TruncateToInt32(v));
}

// Adds a half and then cuts toward zero: 2.5 becomes 3.0 and gives 3, 2.4 becomes 2.9 and gives 2,
// while -1.7 becomes -1.2 and gives -1.
float RoundHalfUp(float v)
{
    return Truncate(v + 0.5f);
}
} // namespace

void ProceduralMaterial::SetInput(SubstanceInput& input, const SubstanceInputValue& given)
{
    // Rounding and clamping work on a copy, so the comparison further down sees the final value:
    // 2.6 given to an unclamped integer input that already holds 3 is no change.
    SubstanceInputValue value = given;
    const int components = input.GetComponentCount();
    // A number that matches no item falls back to the first one: with items 1, 2 and 4, a given 3
    // stores 1. The test for an empty list keeps enumValues[0] valid; an enum input without items
    // is treated as a plain number.
    if (input.type == 7 && !input.enumValues.empty())
    {
        const float chosen = Truncate(value.scalar[0]);
        if (std::none_of(input.enumValues.begin(), input.enumValues.end(),
                         [&](const SubstanceEnumItem& item) { return float(item.value) == chosen; }))
            value.scalar[0] = float(input.enumValues[0].value);
    }
    else
    {
        // Integers are rounded before clamping and their bounds are truncated too, so the result
        // stays whole: 9.2 with a maximum of 7.9 becomes 9, is compared with 7 and stores 7.
        const bool integer = IsIntegerKitType(input.internalType);
        for (int c = 0; c < components; ++c)
        {
            float& v = value.scalar[c];
            if (integer)
                v = RoundHalfUp(v);
            if ((input.flags & kSubstanceInputClamped) == 0)
                continue;
            const float low = integer ? Truncate(input.minimum) : input.minimum;
            const float high = integer ? Truncate(input.maximum) : input.maximum;
            if (v < low)
                v = low;
            else if (v > high)
                v = high;
        }
    }
    // Stays true for texture inputs and for inputs without a component count, which are marked
    // even when given what they already hold. The numeric case compares bytes, so -0.0 against 0.0
    // counts as a change.
    bool changed = true;
    if (input.type == 8)
        input.value.texture.SetInstanceID(value.texture);
    else if (components > 0)
    {
        // The kit type's components only; the rest of the stored floats stay.
        changed = std::memcmp(input.value.scalar, value.scalar, sizeof(float) * size_t(components)) != 0;
        std::memcpy(input.value.scalar, value.scalar, sizeof(float) * size_t(components));
    }
    else // no component count (image, string, font, unknown): stored and marked without a compare
        std::memcpy(input.value.scalar, value.scalar, sizeof(input.value.scalar));
    if (changed)
    {
        input.flags |= kSubstanceInputValueSet;
        // Under these two behaviours a single changed input marks all of them; under the others
        // only the input itself is marked, with the value-set bit.
        if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
        {
            m_Flags |= kProceduralScriptChanged | kProceduralAllDirty;
            for (SubstanceInput& each : m_Inputs)
                each.flags |= kSubstanceInputChanged;
        }
    }
    // A fixed size or seed changes the link itself: the next request links the package anew.
    if ((m_Flags & kProceduralFixedSizeAndSeed) != 0 && input.IsFixedForLink())
    {
        // This branch does not depend on `changed`: setting such an input to its present value
        // also drops the link. With the bit cleared, later changes of size or seed no longer come
        // through here.
        m_Flags &= ~uint32_t(kProceduralFixedSizeAndSeed);
        ReleaseLink();
        // ReleaseLink has dropped the package reference together with the link, so it is taken
        // again from the archive. The lookup does not load anything: an archive that is not in
        // memory leaves the package null.
        auto* archive = dynamic_cast<SubstanceArchive*>(InstanceIDToObjectNoLoad(m_SubstancePackage.GetInstanceID()));
        SetPackage(archive != nullptr ? archive->GetPackage() : nullptr);
    }
}

ProceduralMaterial::~ProceduralMaterial()
{
    // Only the two references are given up here; leaving the handle's users and the animated list
    // is the work of ReleaseBeforeDestroy.
    SetLink(nullptr);
    SetPackage(nullptr);
}

void ProceduralMaterial::SetLink(SubstanceLink* link)
{
    ReplaceSubstanceLink(m_Link, link);
}

void ProceduralMaterial::SetPackage(SubstancePackage* package)
{
    ReplaceSubstancePackage(m_Package, package);
}

void ProceduralMaterial::OnAfterLoad(uint32_t mode)
{
    Material::OnAfterLoad(mode);
    // Must come before the loop below, because it fills m_Outputs from the textures.
    ResolveTextures();
    m_Flags |= kProceduralAllDirty;
    for (ProceduralOutputInfo& output : m_Outputs)
    {
        // Handles outputs that know their alpha source by type but have no package UID for it. The
        // first output of that type supplies the UID for the upper 32 bits, with the linked UID
        // below: package UID 7 and linked UID 9 give 0x0000000700000009.
        if (output.alphaSource == 0 || output.AlphaSourcePackageUID() != 0)
            continue;
        for (const ProceduralOutputInfo& source : m_Outputs)
            if (source.type == output.alphaSource)
            {
                output.alphaSourceUID = (uint64_t(source.PackageUID()) << 32) | output.AlphaSourceLinkedUID();
                break;
            }
    }
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    // Of the behaviours 0 to 5 this leaves 1, the default, and 4 to generate at load.
    const bool generates =
        m_LoadingBehavior != 0 && m_LoadingBehavior != 2 && m_LoadingBehavior != 3 && m_LoadingBehavior != 5;
    if (generates && (m_Flags & kProceduralFailed) == 0 && !system->SkipFrozen(*this, "QueueSubstance"))
    {
        // Assigned rather than incremented: the count starts afresh with the load's own request.
        m_PendingRequests = 1;
        system->QueueSubstance(*this, SubstanceSystem::kQueueGenerate);
    }
    // Reached whether or not a generation was queued, so also by a failed material.
    system->AddAnimated(*this);
}

void ProceduralMaterial::ReleaseBeforeDestroy()
{
    // Done while the instance ID still identifies this material, since the link's user entry is
    // removed by that ID.
    ReleaseLink();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveAnimated(GetInstanceID());
    Material::ReleaseBeforeDestroy();
}

// Each failure sets the failed bit and returns at once, leaving the later steps undone: without
// its package a material keeps its old output list. Success does not clear a failed bit set
// earlier.
void ProceduralMaterial::ResolveTextures()
{
    if (m_Textures.empty())
    {
        m_Flags |= kProceduralFailed;
        return;
    }
    if (auto* archive = m_SubstancePackage.Dereference())
        SetPackage(archive->GetPackage());
    else
    {
        m_SubstancePackage.SetInstanceID(0);
        SetPackage(nullptr);
        // Behaviour 3 goes on without a package, because it can live from the textures it already
        // has.
        if (m_LoadingBehavior != 3)
        {
            m_Flags |= kProceduralFailed;
            return;
        }
    }
    // Counts image inputs only, as m_ImageInputs is matched by position among them: with kit types
    // 0, 5, 2, 5 the fourth input uses entry 1. An existing entry gets just a new texture ID and
    // keeps its descriptor.
    size_t image = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != int32_t(kSubstanceInputImage))
            continue;
        // A missing input image is no failure, unlike a missing output texture; the reference is
        // cleared and the entry gets ID 0.
        if (input.value.texture.Dereference() == nullptr)
            input.value.texture.SetInstanceID(0);
        const int32_t textureID = input.value.texture.GetInstanceID();
        if (image < m_ImageInputs.size())
            m_ImageInputs[image].textureID = textureID;
        else
            m_ImageInputs.emplace_back(textureID);
        ++image;
    }
    // Output i belongs to texture i; CopyFromMaterial relies on this pairing.
    m_Outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i].Dereference();
        if (texture == nullptr)
        {
            m_Textures[i].SetInstanceID(0);
            m_Outputs[i] = ProceduralOutputInfo();
            m_Flags |= kProceduralFailed;
            return;
        }
        m_Outputs[i] = texture->GetOutputInfo();
        // A texture is claimed only when its recorded owner is not a loaded procedural material. A
        // clone that resolves its source's textures therefore does not take them from the source.
        if (dynamic_cast<ProceduralMaterial*>(InstanceIDToObjectNoLoad(texture->m_OwnerID)) == nullptr)
            texture->m_OwnerID = GetInstanceID();
    }
}

ProceduralMaterial* ProceduralMaterial::Clone(const ProceduralMaterial& source)
{
    auto* clone = static_cast<ProceduralMaterial*>(
        Object::Produce(TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    clone->ResetDefaults();
    clone->Material::OnAfterLoad(4); // an empty material: nothing to resolve or queue yet
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_PrototypeName = source.m_PrototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Inputs = source.m_Inputs;
    clone->m_LoadingBehavior = source.m_LoadingBehavior;
    clone->m_Hash = source.m_Hash;
    // Its own link: one built with the source's fixed size and seed would tie them together.
    clone->m_Flags =
        (source.m_Flags & ~uint32_t(kProceduralFixedSizeAndSeed)) | kProceduralCloneSetup | kProceduralKeepLinkedData;
    clone->SetPackage(source.m_Package);
    // Runs after the flags are assigned, since it may add the failed bit to them. The clone of a
    // frozen source inherits the frozen bit and has an empty output list until SetupClone resolves
    // it.
    if ((source.m_Flags & kProceduralFrozen) == 0)
        clone->ResolveTextures();
    return clone;
}

void ProceduralMaterial::SetupClone(bool renameOutputs)
{
    // Cleared ahead of the early return, so that the next RebuildTextures takes its ordinary path
    // in either case.
    m_Flags &= ~uint32_t(kProceduralCloneSetup);
    if (IsGamePlaying() && m_LoadingBehavior == 3)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = entry.Dereference();
        ProceduralTexture* texture = source != nullptr ? ProceduralTexture::CreateClone(*source, this) : nullptr;
        // A texture that could not be cloned leaves a null reference, which makes ResolveTextures
        // below mark the material failed.
        entry.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
        if (texture != nullptr && renameOutputs)
        {
            core::string name = texture->GetName();
            name += " (Clone)";
            texture->SetName(name.c_str());
        }
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputChanged;
    m_Flags |= kProceduralAllDirty;
    // Needs the replaced references: the output list is read from the new textures and not from
    // the source's.
    ResolveTextures();
    // Behaviours 0 and 5 do not generate at load, but the new textures have to be filled, so the
    // clone gets the bit that allows it.
    if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
        m_Flags |= kProceduralGenerateWhilePlaying;
    SubstanceSystem* system = GetSubstanceSystem();
    // The pending count is raised here only when RequestPack returns false.
    if (system != nullptr && !system->RequestPack(*this))
        ++m_PendingRequests;
}

void ProceduralMaterial::RebuildTextures()
{
    if ((m_Flags & kProceduralCloneSetup) != 0)
    {
        SetupClone(true);
        return;
    }
    if (IsGamePlaying() && m_LoadingBehavior == 3)
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    // Counted only once a system is known to exist, because without one no upload would ever bring
    // the count down again.
    ++m_PendingRequests;
    system->QueueSubstance(*this, SubstanceSystem::kQueueGenerate);
}

void ProceduralMaterial::ReleaseLink()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // The user entry is keyed by the link's handle, so it has to go before SetLink, which may free
    // the link.
    if (system != nullptr && m_Link != nullptr)
        system->RemoveLinkUser(m_Link->handle, GetInstanceID());
    SetLink(nullptr);
    SetPackage(nullptr);
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputChanged;
    m_Flags |= kProceduralAllDirty;
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in thousandths of the unit of `time`: at the default 42, an update at 1.0 is
    // followed by the next one once `time` exceeds 1.042. A clock that went back passes at once,
    // otherwise a restarted time would stall the animation until it caught up.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0, 0, 0};
    SetInputValue("$time", value);
    RebuildTextures();
}

template <typename TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Material::Transfer(transfer);
    // A remap visits references only: output textures, package and input textures. Sizes, flags
    // and the other plain fields are left alone.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (PPtr<ProceduralTexture>& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // Up to version 2 one number served for both sides, so a stored 10 sets width and
                // height to 10. INT_MIN marks the field as absent, in which case both keep their
                // present values.
                int32_t maximumSize = INT_MIN;
                transfer.Transfer(maximumSize, "m_MaximumSize");
                if (maximumSize != INT_MIN)
                    m_Width = m_Height = maximumSize;
            }
            else
            {
                transfer.Transfer(m_Width, "m_Width");
                transfer.Transfer(m_Height, "m_Height");
            }
            m_GenerateMipmaps = true; // what data without the field means
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps", kAlignBytesFlag);
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            // Element nodes from a null reference and a default input, whatever the material holds.
            std::vector<PPtr<ProceduralTexture>> textures(1);
            transfer.Transfer(textures, "m_Textures");
        }
        else
            transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
        {
            // Older data kept the behaviour in bit 0x1 of the flags: flags 0x41 give behaviour 1
            // and leave 0x40. This has to precede the transfer of m_LoadingBehavior, so that a
            // stored field overrides the value taken from the bit.
            m_LoadingBehavior = int32_t(m_Flags & kProceduralOldLoadingBehavior);
            m_Flags &= ~uint32_t(kProceduralOldLoadingBehavior);
        }
        m_Flags &= ~uint32_t(kProceduralScriptChanged);
        transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            std::vector<SubstanceInput> inputs(1);
            transfer.Transfer(inputs, "m_Inputs");
        }
        else
            transfer.Transfer(m_Inputs, "m_Inputs");
        transfer.Transfer(m_PrototypeName, "m_PrototypeName");
        // Checked after the transfer, so an empty stored name is replaced by the object's own.
        // Clone copies the result, and a clone with another name still shares it.
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Hash, "m_Hash");
    }
}

TARVO_IMPLEMENT_TRANSFERS(ProceduralMaterial)

void ProceduralMaterial::SetData(const ProceduralMaterialData& record)
{
    // Values set by script while the copy was away win over the copy's.
    std::vector<SubstanceValue> values(m_Inputs.size());
    // Set aside before the record's inputs overwrite m_Inputs below.
    for (size_t i = 0; i < m_Inputs.size(); ++i)
        values[i] = m_Inputs[i].value;
    m_Flags = record.flags;
    SetLink(record.link);
    // The handle's users are the materials whose image inputs its release frees.
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && m_Link != nullptr)
        system->AddLinkUser(m_Link->handle, GetInstanceID());
    SetPackage(record.package);
    m_PrototypeName = record.prototypeName;
    m_LoadingBehavior = record.loadingBehavior;
    m_Hash = record.hash;
    m_Inputs = record.inputs;
    m_ImageInputs = record.imageInputs;
    // Only the values are put back; the input flags remain the record's. Pairing is by index and
    // stops at the shorter list.
    for (size_t i = 0; i < values.size() && i < m_Inputs.size(); ++i)
        m_Inputs[i].value = values[i];
    m_Outputs = record.outputs;
    for (ProceduralOutputInfo& output : m_Outputs)
        if (auto* texture = dynamic_cast<ProceduralTexture*>(InstanceIDToObjectNoLoad(output.textureInstanceID)))
        {
            texture->SetOutputInfo(output);
            // These three describe the texture object as it is now, so they are read from it and
            // replace what the record carried. Textures not in memory are skipped by the lookup
            // above.
            output.uploadState = texture->m_UploadState;
            output.textureFlags = texture->m_TextureFlags;
            output.hasContent = texture->HasValidContent();
        }
}
