/*
 * Keeps a light's settings, matrices, derived shader values, halo and flare in step with each
 * other, and puts the light on a global list while it is managed. A setter of a record value first
 * makes the shared record private, then changes it and, where needed, checks limits and recomputes
 * through Precalc, which ends by setting the halo and flare up again. Transform messages take the
 * same route for a listed light. Serialisation upgrades older data while reading it, and animation
 * curves reach the settings through small accessor functions. The light list, the halo and flare
 * tables and the linear-intensity switch are globals shared by all lights.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Modules/GenericPropertyBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

// Only the type record of Flare is needed here, for the check in SetupFlare, so a declaration is
// enough.
class Flare;

namespace
{
// Created by the first GetLightList call and deleted by CleanupClass; code that merely walks the
// lights tests for null instead of creating it.
IntrusiveList<Light>* g_LightList = nullptr;
bool g_LightsUseLinearIntensity = false;
const LightHaloFlareRegistry* g_HaloFlareRegistry = nullptr;
const LightHaloFlareSettings* g_HaloFlareSettings = nullptr;

// Reads one strength through its function pointer; an entry left null counts as 0.
float SettingOrZero(float (*read)())
{
    return read != nullptr ? read() : 0.0f;
}

// The shader record's colour in gamma space: halos and flares are drawn without conversion.
ColorRGBAf GammaShaderColor(const SharedLightData& d)
{
    const Vector4f& c = d.shaderRecord.color;
    // Colour space 1 is linear, so red, green and blue are converted back to gamma; any other
    // value means the colour is already in gamma. Alpha is passed through in both cases.
    if (GetActiveColorSpace() != 1)
        return ColorRGBAf(c.x, c.y, c.z, c.w);
    return ColorRGBAf(ShaderLinearToGamma(c.x), ShaderLinearToGamma(c.y), ShaderLinearToGamma(c.z), c.w);
}

// The culling mask as stored: a bit field whose node carries the layer-mask flags.
struct LightCullingMaskField
{
    // All 32 bits set by default, so a fresh mask includes every layer.
    uint32_t bits = 0xFFFFFFFFu;
};

// Wraps a bare instance ID so that the transfer code treats it as an object reference with the
// type name given below, while the light itself stores just the integer.
struct FlareReference
{
    using IsPPtrTag = void;
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<Flare>"; }
};

struct CookieReference
{
    using IsPPtrTag = void;
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<Texture>"; }
};

void OnLightTransformChanged(void* receiver, int, MessageData&)
{
    // The cast goes through Component because a void pointer must return to the type it came from
    // before moving down the hierarchy; a direct cast to Light would skip any base offset.
    static_cast<Light*>(static_cast<Component*>(receiver))->OnTransformChanged();
}

// Turns an instance ID into a texture, giving null for ID 0, for an object that cannot be found
// and for one that is not a texture. Callers therefore need a single null check.
Texture* ResolveTexture(int32_t instanceID)
{
    Object* o = instanceID != 0 ? DereferencePPtr(instanceID) : nullptr;
    return o != nullptr && o->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(o) : nullptr;
}

} // namespace

template <> struct ExternalTransfer<LightCullingMaskField>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "BitField"; }
    template <typename TF> static void Transfer(LightCullingMaskField& b, TF& t)
    {
        t.SetVersion(2);
        t.AddMetaFlag(0x400001);
        t.Transfer(b.bits, "m_Bits");
        // Version 1 masks with bit 5 set get the upper 16 bits switched on, so 0x00000020 becomes
        // 0xFFFF0020, while 0x00000001 stays as it is. This has to follow the read, since it tests
        // the stored value.
        if (TF::IsVersionTolerant() && t.IsOldVersion(1) && (b.bits & 0x20))
            b.bits |= 0xFFFF0000u;
    }
};

template <> struct ExternalTransfer<LightShadowSettings>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template <typename TF> static void Transfer(LightShadowSettings& s, TF& t)
    {
        // The strings are the stored field names, and the order is the layout for transfers that
        // do not match by name, so renaming or reordering breaks existing data.
        t.Transfer(s.m_Type, "m_Type");
        t.Transfer(s.m_Resolution, "m_Resolution");
        t.Transfer(s.m_CustomResolution, "m_CustomResolution");
        t.Transfer(s.m_Strength, "m_Strength");
        t.Transfer(s.m_Bias, "m_Bias");
        t.Transfer(s.m_NormalBias, "m_NormalBias");
        t.Transfer(s.m_NearPlane, "m_NearPlane");
    }
};

template <> struct ExternalTransfer<LightBakingOutput>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <typename TF> static void Transfer(LightBakingOutput& b, TF& t)
    {
        t.Transfer(b.probeOcclusionLightIndex, "probeOcclusionLightIndex");
        t.Transfer(b.occlusionMaskChannel, "occlusionMaskChannel");
        t.Transfer(b.lightmappingMask, "lightmappingMask");
    }
};

void FillCookieTextureInfo(CookieTextureInfo& out, const Texture* texture)
{
    // Resetting first means a null texture leaves a plain default description and nothing from the
    // previous cookie survives.
    out = CookieTextureInfo();
    if (texture == nullptr)
        return;
    out.textureID = static_cast<int32_t>(texture->GetTextureID().m_ID);
    out.dimension = static_cast<int32_t>(texture->GetDimension());
    out.usageMode = texture->GetUsageMode();
    texture->GetTexelSize(out.texelSizeX, out.texelSizeY);
    out.width = static_cast<float>(texture->GetGPUWidth());
    out.height = static_cast<float>(texture->GetGPUHeight());
    out.decode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

IntrusiveList<Light>& GetLightList()
{
    if (g_LightList == nullptr)
        g_LightList = TARVO_NEW(IntrusiveList<Light>, kMemRenderer)();
    return *g_LightList;
}

// Stores the switch before the loop because Precalc reads it for each light. An unchanged value
// returns early and spares the full recalculation.
void SetLightsUseLinearIntensity(bool linear)
{
    if (g_LightsUseLinearIntensity == linear)
        return;
    g_LightsUseLinearIntensity = linear;
    dynamic_array<Object*> lights(kMemTempAlloc);
    // Searches by type instead of walking the light list, so that lights outside the list are
    // recomputed too.
    FindObjectsOfType(TypeOf<Light>(), lights, false);
    for (Object* light : lights)
        static_cast<Light*>(light)->Precalc();
}

bool GetLightsUseLinearIntensity()
{
    return g_LightsUseLinearIntensity;
}

void SetLightHaloFlareRegistry(const LightHaloFlareRegistry* registry)
{
    // Only the pointer is kept, so the table must stay alive until another one, or null, is
    // installed.
    g_HaloFlareRegistry = registry;
    NoteSeamInstalled("SetLightHaloFlareRegistry", registry != nullptr);
}

void SetLightHaloFlareSettings(const LightHaloFlareSettings* settings)
{
    g_HaloFlareSettings = settings;
    NoteSeamInstalled("SetLightHaloFlareSettings", settings != nullptr);
}

const LightHaloFlareRegistry* GetLightHaloFlareRegistry()
{
    return g_HaloFlareRegistry;
}

const LightHaloFlareSettings* GetLightHaloFlareSettings()
{
    return g_HaloFlareSettings;
}

void RefreshLightHalosAndFlares(bool halos, bool flares)
{
    // Without a list there are no listed lights to refresh, and asking GetLightList would create
    // one for nothing.
    if (g_LightList == nullptr)
        return;
    g_LightList->ForEach(
        [&](Light& light)
        {
            if (halos)
                light.SetupHalo();
            if (flares)
                light.SetupFlare();
        });
}

Light::Light(MemLabel label) : Behaviour(label), m_ListNode(this)
{
    m_Enabled = 1;
    // The light holds one reference to this record, given up in ReleaseBeforeDestroy or, failing
    // that, in the destructor.
    m_Data = TARVO_NEW(SharedLightData, kMemRenderer)();
}

Light::~Light()
{
    // Null when ReleaseBeforeDestroy has already run, which keeps the reference from being
    // released twice.
    if (m_Data != nullptr)
        m_Data->Release();
}

void Light::ReleaseBeforeDestroy()
{
    Behaviour::ReleaseBeforeDestroy();
    // A halo keeps a pointer to its light: none may outlive it, listed or not.
    RemoveFromManager();
    if (m_Data != nullptr)
    {
        // The buffers go now unless a job still holds the record (its last holder frees them).
        if (m_Data->commandBuffers != nullptr && m_Data->GetRefCount() == 1)
            m_Data->commandBuffers->RemoveAllCommandBuffers();
        m_Data->Release();
        m_Data = nullptr;
    }
}

// Makes the record private to this light: a count of 1 means nobody else holds it, otherwise the
// light moves to a copy and the old record stays with its other holders. References taken from
// m_Data earlier may then point at the old record, so take them after this call. Needs a non-null
// m_Data.
void Light::UnshareLightData()
{
    if (m_Data->GetRefCount() == 1)
        return;
    // The copy is made before the release, because other holders may let go in the meantime and
    // our reference is what keeps the source alive.
    SharedLightData* copy = TARVO_NEW(SharedLightData, kMemRenderer)(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

void Light::ResetDefaults()
{
    Behaviour::ResetDefaults();
    UnshareLightData();
    m_Data->ResetDefaults();
}

// Writes to the record in place, so the caller must have unshared it first, as CheckConsistency
// does.
void Light::ApplyCookieRules()
{
    SharedLightData& d = *m_Data;
    const Texture* cookie = ResolveTexture(d.m_Cookie);
    // A cookie that does not resolve to a texture keeps its ID; only one that can be inspected is
    // judged.
    if (cookie == nullptr)
        return;
    const bool cube = cookie->GetTypeRecord() == TypeOf<Cubemap>();
    // Point lights need a cubemap and the other types need anything but one. A point light with a
    // 2D texture compares true with false and loses its cookie; a directional light with the same
    // texture compares false with false and keeps it.
    if ((d.m_Type == kLightPoint) != cube)
    {
        d.m_Cookie = 0;
        return;
    }
    if (d.m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
    {
        ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
        d.m_Cookie = 0;
    }
}

// Does not recompute derived values, so setters that change shading call Precalc afterwards.
void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData();
    ApplyCookieRules();
    m_Data->CheckConsistency();
}

// Rebuilds the derived part of the record from the current settings, the intensity switch and the
// active colour space. It returns quietly once the record has been released.
void Light::Precalc()
{
    if (m_Data == nullptr)
        return;
    UnshareLightData();
    const Texture* cookie = ResolveTexture(m_Data->m_Cookie);
    m_Data->cookiePresent = cookie != nullptr;
    m_Data->Precalc(g_LightsUseLinearIntensity, GetActiveColorSpace());
    // These come last because both read the shader colour from the record and must see the
    // recalculated one.
    SetupHalo();
    SetupFlare();
}

// Brings the halo in line with the current state: it is removed when the halo is switched off, the
// light is disabled or its game object is missing or inactive; otherwise it is added if needed and
// updated. Calling it repeatedly does no harm, since the handle tells whether a halo exists.
void Light::SetupHalo()
{
    const LightHaloFlareRegistry* registry = g_HaloFlareRegistry;
    if (registry == nullptr || m_Data == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (!m_Data->m_DrawHalo || go == nullptr || !go->IsActive() || !GetEnabled())
    {
        if (m_HaloHandle != 0)
            registry->deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    const float strength = g_HaloFlareSettings != nullptr ? SettingOrZero(g_HaloFlareSettings->haloStrength) : 0.0f;
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = registry->addHalo();
        // A failed add leaves the handle at 0, so the next call tries again.
        if (m_HaloHandle == 0)
            return;
    }
    const SharedLightData& d = *m_Data;
    // The strength is converted to gamma because the colour it multiplies is in gamma as well; all
    // four channels are scaled, alpha included.
    const float scale = ShaderLinearToGamma(strength);
    ColorRGBAf color = GammaShaderColor(d);
    color = ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
    // An area light uses its longer side in place of the range. With strength 0.5, a range of 10
    // gives a size of 5, and an area of 2 by 3 gives 1.5.
    const float reach = d.m_Type == kLightArea ? std::max(d.m_AreaSize.x, d.m_AreaSize.y) : d.m_Range;
    // Masking the layer with 31 keeps the shift within 32 bits; layer 8 gives the mask 256.
    registry->updateHalo(m_HaloHandle, d.GetPosition(), color.ToColorRGBA32().AsUInt32(), 1u << (go->GetLayer() & 31),
                         this, strength * reach);
}

// Works like SetupHalo, but a flare also needs a reference that resolves to a Flare object, and
// the empty handle is -1, so 0 counts as a real flare handle.
void Light::SetupFlare()
{
    const LightHaloFlareRegistry* registry = g_HaloFlareRegistry;
    if (registry == nullptr || m_Data == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    Object* flare = m_Flare != 0 ? DereferencePPtr(m_Flare) : nullptr;
    if (flare == nullptr || !flare->IsDerivedFrom(TypeOf<Flare>()) || go == nullptr || !go->IsActive() || !GetEnabled())
    {
        if (m_FlareHandle != -1)
            registry->deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    const SharedLightData& d = *m_Data;
    const bool directional = d.m_Type == kLightDirectional;
    const Vector3f where = directional ? d.GetForward() : d.GetPosition();
    if (m_FlareHandle == -1)
    {
        m_FlareHandle = registry->addFlare();
        if (m_FlareHandle == -1)
            return;
    }
    const LightHaloFlareSettings* settings = g_HaloFlareSettings;
    // The ignore mask is 2 + 4 = 6, which covers layers 1 and 2. Missing settings give 0 for
    // strength and fade speed, yet the flare stays registered.
    registry->updateFlare(m_FlareHandle, m_Flare, where, directional, GammaShaderColor(d), 1u << (go->GetLayer() & 31),
                          (1u << 1) | (1u << 2), settings != nullptr ? SettingOrZero(settings->flareStrength) : 0.0f,
                          settings != nullptr ? SettingOrZero(settings->flareFadeSpeed) : 0.0f);
}

void Light::SetDrawHalo(bool draw)
{
    UnshareLightData();
    m_Data->m_DrawHalo = draw;
    // The switch affects nothing but the halo, so the full Precalc is not needed.
    SetupHalo();
}

void Light::SetFlare(int32_t flareInstanceID)
{
    // The flare reference lives on the light and not in the shared record, so no private copy is
    // made.
    m_Flare = flareInstanceID;
    SetupFlare();
}

// Writes into the record, so callers unshare it first. Without a game object or transform the
// earlier matrices stay in place.
void Light::UpdateMatricesFromTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    Matrix4x4f toWorld, toLight;
    transform->GetLocalToWorldMatrixNoScale(toWorld);
    transform->GetWorldToLocalMatrixNoScale(toLight);
    m_Data->UpdateMatrices(toWorld, toLight);
}

void Light::OnAfterLoad(uint32_t mode)
{
    Behaviour::OnAfterLoad(mode);
    UnshareLightData();
    m_Data->ownerInstanceID = GetInstanceID();
    // Matrices are refreshed here only when bit 0 of the mode is clear and the light is enabled
    // and active; AddToManager refreshes them in any case. They must precede Precalc, whose halo
    // and flare steps use the position and direction.
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
        UpdateMatricesFromTransform();
    Precalc();
    // Precalc does not fill in the cookie description, so it is refreshed separately here and in
    // SetCookie.
    FillCookieTextureInfo(m_Data->cookieInfo, ResolveTexture(m_Data->m_Cookie));
}

// Matrices first, then derived values, then the list, so that a light entering the list already
// carries current data.
void Light::AddToManager()
{
    UnshareLightData();
    UpdateMatricesFromTransform();
    Precalc();
    GetLightList().PushBack(m_ListNode);
}

void Light::RemoveFromManager()
{
    m_ListNode.Unlink();
    if (g_HaloFlareRegistry != nullptr)
    {
        if (m_HaloHandle != 0)
            g_HaloFlareRegistry->deleteHalo(m_HaloHandle);
        if (m_FlareHandle != -1)
            g_HaloFlareRegistry->deleteFlare(m_FlareHandle);
    }
    // The handles are cleared even without a registry, so a later setup starts from none and a
    // repeated removal deletes nothing twice.
    m_HaloHandle = 0;
    m_FlareHandle = -1;
}

void Light::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= kLightCommandBufferEventCount || buffer == nullptr)
        return;
    UnshareLightData();
    // The lists are created with the first buffer, since a light without any needs none. This
    // follows the unshare so that they are attached to the private record.
    if (m_Data->commandBuffers == nullptr)
        m_Data->commandBuffers = TARVO_NEW(CommandBufferEventLists, kMemRenderer)(kLightCommandBufferEventCount);
    m_Data->commandBuffers->AddCommandBuffer(event, buffer, passMask);
}

void Light::RemoveCommandBuffers(int event)
{
    // Checked before unsharing, so a light with no buffers does not pay for a copy.
    if (m_Data->commandBuffers == nullptr)
        return;
    UnshareLightData();
    m_Data->commandBuffers->RemoveCommandBuffers(event);
}

void Light::RemoveAllCommandBuffers()
{
    if (m_Data->commandBuffers == nullptr)
        return;
    UnshareLightData();
    m_Data->commandBuffers->RemoveAllCommandBuffers();
}

int Light::GetCommandBufferCount() const
{
    return m_Data->commandBuffers != nullptr ? m_Data->commandBuffers->GetCommandBufferCount() : 0;
}

void Light::OnTransformChanged()
{
    // A light outside the list can ignore the move, because AddToManager reads the transform
    // afresh.
    if (!m_ListNode.IsLinked())
        return;
    UnshareLightData();
    UpdateMatricesFromTransform();
    Precalc();
}

void Light::SetType(int32_t type)
{
    UnshareLightData();
    m_Data->m_Type = type;
    // A cookie may stop fitting when the type changes: going from point to spot clears a cubemap
    // cookie here.
    CheckConsistency();
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Data->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // Negative values become 0, and so does NaN, because its comparison with 0 is false. SetRange
    // does the same.
    m_Data->m_Intensity = intensity > 0.0f ? intensity : 0.0f;
    Precalc();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    m_Data->m_Range = range > 0.0f ? range : 0.0f;
    Precalc();
}

void Light::SetSpotAngle(float degrees)
{
    UnshareLightData();
    m_Data->m_SpotAngle = degrees;
    // The raw angle is stored first and left to the consistency check, in contrast to intensity
    // and range, which are clamped on the spot.
    CheckConsistency();
    Precalc();
}

void Light::SetCullingMask(uint32_t mask)
{
    UnshareLightData();
    m_Data->m_CullingMask = mask;
}

void Light::SetRenderMode(int32_t mode)
{
    UnshareLightData();
    m_Data->m_RenderMode = mode;
    // Calls the record's own check directly: the cookie rules depend on type and texture, which do
    // not change here.
    m_Data->CheckConsistency();
}

void Light::SetShadowType(int32_t type)
{
    UnshareLightData();
    m_Data->m_Shadows.m_Type = type;
    m_Data->CheckConsistency();
}

void Light::SetCookie(int32_t textureInstanceID)
{
    UnshareLightData();
    m_Data->m_Cookie = textureInstanceID;
    CheckConsistency();
    Precalc();
    FillCookieTextureInfo(m_Data->cookieInfo, ResolveTexture(m_Data->m_Cookie));
}

void Light::SetBakingOutput(const LightBakingOutput& output)
{
    UnshareLightData();
    m_Data->m_BakingOutput = output;
    m_Data->CheckConsistency();
}

// One routine serves reading, writing and reference remapping. Cookie and flare travel through
// local wrappers and are copied back at the end when the transfer can change them. Steps that
// depend on the stored version run only for version-tolerant transfers; the others use the current
// layout.
template <typename TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    constexpr bool kReading = TransferFunction::IsReading();
    // A job may hold the record: readers write a private copy. The remap writes references back.
    if constexpr (kReading || TransferFunction::IsRemapPPtrTransfer())
        UnshareLightData();
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kVersion);
    // Must be taken after the unshare above, or it would refer to the record that other holders
    // still read.
    SharedLightData& d = *m_Data;
    CookieReference cookie;
    cookie.instanceID = d.m_Cookie;
    FlareReference flare;
    flare.instanceID = m_Flare;
    // A remap touches object references and nothing else, so the plain values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(cookie, "m_Cookie");
        transfer.Transfer(flare, "m_Flare");
    }
    else
    {
        transfer.Transfer(d.m_Type, "m_Type");
        transfer.Transfer(d.m_Color, "m_Color");
        transfer.Transfer(d.m_Intensity, "m_Intensity");
        transfer.Transfer(d.m_Range, "m_Range");
        transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Data up to version 2 has its cookie size derived from the spot angle further down
            // instead.
            if (!transfer.IsVersionSmallerOrEqual(2))
                transfer.Transfer(d.m_CookieSize, "m_CookieSize");
        }
        else
            transfer.Transfer(d.m_CookieSize, "m_CookieSize");
        transfer.Transfer(d.m_Shadows, "m_Shadows");
        transfer.Transfer(cookie, "m_Cookie");
        transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
        // Pads after the one-byte flag; readers and writers must align at the same points, or
        // later fields shift. The same holds after the colour temperature flag.
        transfer.Align();
        transfer.Transfer(d.m_BakingOutput, "m_BakingOutput");
        transfer.Transfer(flare, "m_Flare");
        transfer.Transfer(d.m_RenderMode, "m_RenderMode");
        LightCullingMaskField mask;
        // The wrapper gives the mask its bit-field node and its own version upgrade; on reading,
        // the result is copied back below.
        mask.bits = d.m_CullingMask;
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
        transfer.Transfer(d.m_AreaSize, "m_AreaSize");
        transfer.Transfer(d.m_BounceIntensity, "m_BounceIntensity");
        transfer.Transfer(d.m_ColorTemperature, "m_ColorTemperature");
        transfer.Transfer(d.m_UseColorTemperature, "m_UseColorTemperature");
        transfer.Align();
        if constexpr (kReading)
            d.m_CullingMask = mask.bits;
        // Each test is independent, so old data passes through several steps: version 4 gets the
        // lightmapping, intensity and temperature upgrades but keeps its stored cookie size, while
        // version 7 gets just the temperature one.
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(2))
                d.m_CookieSize = 2.0f * d.m_SpotAngle;
            if (transfer.IsVersionSmallerOrEqual(6))
            {
                bool lightmapped = d.m_BakingOutput.lightmappingMask != 0;
                transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
                d.m_BakingOutput.probeOcclusionLightIndex = -1;
                // The old yes or no flag becomes a mask: true gives 0x20002, false gives 0.
                d.m_BakingOutput.lightmappingMask = lightmapped ? 0x20002 : 0;
            }
            if (transfer.IsVersionSmallerOrEqual(5))
            {
                // Doubling comes before the gamma conversion, and swapping them would change the
                // result because the conversion is not linear. A stored 0.5 becomes 1.0 in gamma
                // space.
                d.m_Intensity *= 2.0f;
                if (GetActiveColorSpace() == 1)
                    d.m_Intensity = ShaderLinearToGamma(d.m_Intensity);
            }
            if (transfer.IsVersionSmallerOrEqual(7))
            {
                d.m_ColorTemperature = 6570.0f;
                d.m_UseColorTemperature = false;
            }
        }
    }
    if constexpr (kReading || TransferFunction::IsRemapPPtrTransfer())
    {
        d.m_Cookie = cookie.instanceID;
        m_Flare = flare.instanceID;
    }
}

TARVO_IMPLEMENT_TRANSFERS(Light)

namespace
{
GenericPropertyBinding* g_LightBinding = nullptr;

// Lets the accessors below accept any object: for null or another type, reads return 0 and writes
// do nothing.
Light* AsLight(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<Light>() ? static_cast<Light*>(target) : nullptr;
}

// Reads and writes of the animatable settings; writers copy the record first, as every writer does.
template <int Channel> float GetColorChannel(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().m_Color[Channel] : 0.0f;
}
template <int Channel> void SetColorChannel(Object* t, float v)
{
    if (Light* l = AsLight(t))
    {
        // Copied by value because SetColor may replace the record. One channel changes and the
        // other three are written back as they were.
        ColorRGBAf c = l->GetLightData().m_Color;
        c[Channel] = v;
        l->SetColor(c);
    }
}
float GetIntensity(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().m_Intensity : 0.0f;
}
void SetIntensityValue(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->SetIntensity(v);
}
float GetRangeValue(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().GetEffectiveRange() : 0.0f;
}
void SetRangeValue(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->SetRange(v);
}
float GetSpotAngleValue(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().m_SpotAngle : 0.0f;
}
void SetSpotAngleValue(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->SetSpotAngle(v);
}
float GetCookieSize(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().m_CookieSize : 0.0f;
}
void SetCookieSize(Object* t, float v)
{
    if (Light* l = AsLight(t))
    {
        // There is no dedicated setter for this field, so the accessor does the unshare, check and
        // recalculation itself.
        l->GetWritableLightData().m_CookieSize = v;
        l->CheckConsistency();
        l->Precalc();
    }
}
float GetDrawHalo(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr && l->GetLightData().m_DrawHalo ? 1.0f : 0.0f;
}
void SetDrawHalo(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->SetDrawHalo(v > 0.001f || v < -0.001f);
}
// The stored float read as a switch: 1 when non-zero (its curve is a bool curve).
float GetTemperatureSwitch(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr && l->GetLightData().m_ColorTemperature != 0.0f ? 1.0f : 0.0f;
}
void SetTemperatureSwitch(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->GetWritableLightData().m_ColorTemperature = v > 0.001f || v < -0.001f ? 1.0f : 0.0f;
}
// The member pointer is a template argument, so one pair of functions serves all four shadow
// fields and each instance is still a plain function pointer.
template <float LightShadowSettings::*Field> float GetShadowValue(Object* t)
{
    Light* l = AsLight(t);
    return l != nullptr ? l->GetLightData().m_Shadows.*Field : 0.0f;
}
template <float LightShadowSettings::*Field> void SetShadowValue(Object* t, float v)
{
    if (Light* l = AsLight(t))
        l->GetWritableLightData().m_Shadows.*Field = v;
}

} // namespace

void RegisterLightAnimationBinding()
{
    // Does nothing without the animation module, and a second call leaves the existing binding
    // alone.
    if (GetAnimationModule() == nullptr || g_LightBinding != nullptr)
        return;
    g_LightBinding = TARVO_NEW(GenericPropertyBinding, kMemAnimation)();
    GenericPropertyBinding& b = *g_LightBinding;
    const void* f = TypeOf<float>();
    b.RegisterProperty("m_Color.r", f, &GetColorChannel<0>, &SetColorChannel<0>);
    b.RegisterProperty("m_Color.g", f, &GetColorChannel<1>, &SetColorChannel<1>);
    b.RegisterProperty("m_Color.b", f, &GetColorChannel<2>, &SetColorChannel<2>);
    b.RegisterProperty("m_Color.a", f, &GetColorChannel<3>, &SetColorChannel<3>);
    b.RegisterProperty("m_CookieSize", f, &GetCookieSize, &SetCookieSize);
    // Registered as bool although its accessors exchange floats, 0 for off and 1 for on; the
    // temperature switch below works the same way.
    b.RegisterProperty("m_DrawHalo", TypeOf<bool>(), &GetDrawHalo, &SetDrawHalo);
    b.RegisterProperty("m_Intensity", f, &GetIntensity, &SetIntensityValue);
    b.RegisterProperty("m_Range", f, &GetRangeValue, &SetRangeValue);
    b.RegisterProperty("m_Shadows.m_Strength", f, &GetShadowValue<&LightShadowSettings::m_Strength>,
                       &SetShadowValue<&LightShadowSettings::m_Strength>);
    b.RegisterProperty("m_Shadows.m_Bias", f, &GetShadowValue<&LightShadowSettings::m_Bias>,
                       &SetShadowValue<&LightShadowSettings::m_Bias>);
    b.RegisterProperty("m_Shadows.m_NormalBias", f, &GetShadowValue<&LightShadowSettings::m_NormalBias>,
                       &SetShadowValue<&LightShadowSettings::m_NormalBias>);
    b.RegisterProperty("m_Shadows.m_NearPlane", f, &GetShadowValue<&LightShadowSettings::m_NearPlane>,
                       &SetShadowValue<&LightShadowSettings::m_NearPlane>);
    b.RegisterProperty("m_SpotAngle", f, &GetSpotAngleValue, &SetSpotAngleValue);
    b.RegisterProperty("m_ColorTemperature", TypeOf<bool>(), &GetTemperatureSwitch, &SetTemperatureSwitch);
    RegisterAnimationBinding(TypeOf<Light>(), kLightAnimationBindingKind, g_LightBinding);
}

// Unregisters before deleting, so the animation side is not left with a dangling pointer. Clearing
// the global allows a later registration.
void CleanupLightAnimationBinding()
{
    if (g_LightBinding == nullptr)
        return;
    UnregisterAnimationBinding(kLightAnimationBindingKind, g_LightBinding);
    TARVO_DELETE(g_LightBinding, kMemAnimation);
    g_LightBinding = nullptr;
}

void Light::InitializeClass()
{
    RegisterLightAnimationBinding();
    // Routes transform messages for lights to OnTransformChanged.
    GetMessageHandler().RegisterMessageCallback(TypeOf<Light>(), kOnTransformChanged, &OnLightTransformChanged,
                                                nullptr);
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterFieldRename("Light", "m_Color", "m_ColorFilter");
}

void Light::CleanupClass()
{
    CleanupLightAnimationBinding();
    if (g_LightList != nullptr)
    {
        TARVO_DELETE(g_LightList, kMemRenderer);
        // Cleared so that a later GetLightList call builds a new list instead of using freed
        // memory.
        g_LightList = nullptr;
    }
}

void RegisterLightClass()
{
    // Hands over the type's parent, size, factory and the two class hooks; InitializeClass and
    // CleanupClass are reached through this registration.
    CompleteNativeClass({&TypeContainer<Light>::rtti, TypeOf<Behaviour>(), "Light", "", 108, sizeof(Light),
                         &ProduceObjectOfClass<Light>, false, true, &Light::InitializeClass, nullptr,
                         &Light::CleanupClass});
}
