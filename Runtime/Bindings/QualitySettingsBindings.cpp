// The QualitySettings natives (QualitySettings.api): the current level of the quality settings
// manager, read and written through its setters. Without the manager getters answer 0 and setters
// do nothing.
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace
{
// Reads one field of the current level. The fallback T{} is 0, 0.0f, false or the enum's zero
// value, so a caller cannot tell a missing manager from a level that really holds zero. T appears
// only in the return type, so each getter has to name it.
template <typename T, typename Read> T Current(Read read)
{
    const ::QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? read(settings->GetCurrent()) : T{};
}

// Hands over the whole manager rather than the current level, so a change passes through the
// manager's setters and any work they do. The lambdas capture their arguments by reference, which
// holds because write runs before this returns.
template <typename Write> void Change(Write write)
{
    if (::QualitySettings* settings = GetQualitySettingsPtr())
        write(*settings);
}
} // namespace

qv::Ref<qv::Array<qv::Ref<System::String>>> QualitySettings_get_names()
{
    const ::QualitySettings* settings = GetQualitySettingsPtr();
    // A missing manager counts as zero levels, so scripts get an empty array and never a null one.
    const int count = settings != nullptr ? settings->GetLevelCount() : 0;
    qv::Ref<qv::Array<qv::Ref<System::String>>> names = qv::Array<qv::Ref<System::String>>::New(count);
    for (int i = 0; i < count; ++i)
        names->Data()[i] = System::String::FromUtf8(settings->GetLevel(i).name.c_str());
    return names;
}

int32_t QualitySettings_GetQualityLevel()
{
    const ::QualitySettings* settings = GetQualitySettingsPtr();
    // 0 is also the index of the first level, so this answer alone does not show that a manager
    // exists.
    return settings != nullptr ? settings->GetCurrentIndex() : 0;
}

void QualitySettings_SetQualityLevel(int32_t index, bool applyExpensiveChanges)
{
    // The index is passed on as given; how one outside the levels is treated is up to
    // SetQualityLevel.
    Change([&](::QualitySettings& s) { s.SetQualityLevel(index, applyExpensiveChanges); });
}

void QualitySettings_IncreaseLevel(bool applyExpensiveChanges)
{
    // One step from the current index: at level 2 this asks for 3. At the last level it asks for
    // one past the end, and SetQualityLevel decides what becomes of that.
    Change([&](::QualitySettings& s) { s.SetQualityLevel(s.GetCurrentIndex() + 1, applyExpensiveChanges); });
}

void QualitySettings_DecreaseLevel(bool applyExpensiveChanges)
{
    // The mirror of IncreaseLevel: at level 0 this asks for -1, again left to SetQualityLevel.
    Change([&](::QualitySettings& s) { s.SetQualityLevel(s.GetCurrentIndex() - 1, applyExpensiveChanges); });
}

int32_t QualitySettings_get_pixelLightCount()
{
    return Current<int32_t>([](const QualitySetting& q) { return q.pixelLightCount; });
}

void QualitySettings_set_pixelLightCount(int32_t value)
{
    Change([&](::QualitySettings& s) { s.SetPixelLightCount(value); });
}

TarvoEngine::ShadowProjection QualitySettings_get_shadowProjection()
{
    // The enum is converted by number alone, so the managed values have to keep the numbering of
    // the native field. The same holds for the other enum casts here.
    return Current<TarvoEngine::ShadowProjection>(
        [](const QualitySetting& q) { return static_cast<TarvoEngine::ShadowProjection>(q.shadowProjection); });
}

int32_t QualitySettings_get_shadowCascades()
{
    return Current<int32_t>([](const QualitySetting& q) { return q.shadowCascades; });
}

float QualitySettings_get_shadowDistance()
{
    return Current<float>([](const QualitySetting& q) { return q.shadowDistance; });
}

int32_t QualitySettings_get_masterTextureLimit()
{
    // The managed property and the native field differ in name: the value comes from the level's
    // textureQuality.
    return Current<int32_t>([](const QualitySetting& q) { return q.textureQuality; });
}

void QualitySettings_set_masterTextureLimit(int32_t value)
{
    Change([&](::QualitySettings& s) { s.SetMasterTextureLimit(value); });
}

TarvoEngine::AnisotropicFiltering QualitySettings_get_anisotropicFiltering()
{
    return Current<TarvoEngine::AnisotropicFiltering>(
        [](const QualitySetting& q) { return static_cast<TarvoEngine::AnisotropicFiltering>(q.anisotropicTextures); });
}

void QualitySettings_set_anisotropicFiltering(TarvoEngine::AnisotropicFiltering value)
{
    // Goes down as a plain int, the reverse of the getter's cast, so both directions rely on the
    // same numbering.
    Change([&](::QualitySettings& s) { s.SetAnisotropicFiltering(static_cast<int>(value)); });
}

float QualitySettings_get_lodBias()
{
    return Current<float>([](const QualitySetting& q) { return q.lodBias; });
}

void QualitySettings_set_lodBias(float value)
{
    Change([&](::QualitySettings& s) { s.SetLODBias(value); });
}

int32_t QualitySettings_get_maximumLODLevel()
{
    return Current<int32_t>([](const QualitySetting& q) { return q.maximumLODLevel; });
}

void QualitySettings_set_maximumLODLevel(int32_t value)
{
    Change([&](::QualitySettings& s) { s.SetMaximumLODLevel(value); });
}

bool QualitySettings_get_softVegetation()
{
    return Current<bool>([](const QualitySetting& q) { return q.softVegetation; });
}

void QualitySettings_set_softVegetation(bool value)
{
    Change([&](::QualitySettings& s) { s.SetSoftVegetation(value); });
}

int32_t QualitySettings_get_vSyncCount()
{
    return Current<int32_t>([](const QualitySetting& q) { return q.vSyncCount; });
}

void QualitySettings_set_vSyncCount(int32_t value)
{
    Change([&](::QualitySettings& s) { s.SetVSyncCount(value); });
}

int32_t QualitySettings_get_antiAliasing()
{
    return Current<int32_t>([](const QualitySetting& q) { return q.antiAliasing; });
}

void QualitySettings_set_antiAliasing(int32_t value)
{
    Change([&](::QualitySettings& s) { s.SetAntiAliasing(value); });
}

TarvoEngine::BlendWeights QualitySettings_get_blendWeights()
{
    return Current<TarvoEngine::BlendWeights>([](const QualitySetting& q)
                                              { return static_cast<TarvoEngine::BlendWeights>(q.blendWeights); });
}

void QualitySettings_set_blendWeights(TarvoEngine::BlendWeights value)
{
    Change([&](::QualitySettings& s) { s.SetBlendWeights(static_cast<int>(value)); });
}

int32_t QualitySettings_get_maxQueuedFrames()
{
    // Comes from the graphics device, not from the quality level, so it is read without Current;
    // without a device the answer is 0.
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->GetMaxQueuedFrames() : 0;
}

TarvoEngine::ColorSpace QualitySettings_get_desiredColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // The colour space belongs to the player settings and so does not vary with the quality level.
    // Without them the enum value numbered 0 is returned.
    return static_cast<TarvoEngine::ColorSpace>(settings != nullptr ? settings->GetColorSpace() : 0);
}

TarvoEngine::ColorSpace QualitySettings_get_activeColorSpace()
{
    // Repeats the desired colour space; the graphics device is not asked.
    return QualitySettings_get_desiredColorSpace();
}

// The native adaptors and tables generated from QualitySettings.api.
#include "Managed/TarvoEngine/QualitySettings.natives.inc"
