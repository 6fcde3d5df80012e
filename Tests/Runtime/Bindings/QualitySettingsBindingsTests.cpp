// QualitySettings as a script uses it: the level names, setting, raising and lowering the level
// (clamped into the list), and each budget read and written on the current level with the native
// setters' repairs.
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/GraphicsSettings/QualityAppliedState.h"

#include <string>

namespace
{
using ManagedQuality = TarvoEngine::QualitySettings;
// The initializer runs before main, so the PlayerSettings class is handed over before any test
// starts. The last test produces an object of that class.
const bool s_QualityPlayerSettingsClass = AddSuiteClassList(&RegisterClass_PlayerSettings);

// ScopedGlobal calls a setter that takes only the value, so this binds the slot index. Null is a
// valid argument and stands for "no manager".
void InstallQualitySettings(Object* manager)
{
    SetManagerByIndex(kQualitySettings, manager);
}

class ManagedQualitySettings : public QueryFixture
{
  protected:
    // The slot gets its former manager back before the object is destroyed, so the manager table
    // does not point at a dead object in between. gtest destroys the fixture after TearDown, so
    // the game objects of the test are gone by then.
    ~ManagedQualitySettings() override
    {
        m_Slot.reset();
        DestroySingleObject(m_Settings);
    }
    ::QualitySettings* MakeSettings()
    {
        m_Settings = static_cast<::QualitySettings*>(
            Object::Produce(::TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->ResetDefaults();
        // The present occupant is read while the arguments are evaluated, before the guard
        // replaces it. The unchecked getter is used because the slot may be empty.
        m_Slot.emplace(&InstallQualitySettings, m_Settings, GetManagerByIndexUnchecked(kQualitySettings));
        return m_Settings;
    }

    // Both snapshots are taken when the fixture is constructed, ahead of any test step. As the
    // first member it is destroyed last, so the applied quality state returns after the manager
    // has left its slot.
    ScopedGlobal<QualityAppliedState> m_Applied{&RestoreQualityAppliedState, CurrentQualityAppliedState(),
                                                CurrentQualityAppliedState()};
    ::QualitySettings* m_Settings = nullptr;
    // Optional, because the guard can only be built once MakeSettings has an object, and the
    // destructor must end it early.
    std::optional<ScopedGlobal<Object*>> m_Slot;
};
} // namespace

TEST_F(ManagedQualitySettings, WithoutTheManagerGettersAnswerZeroAndSettersDoNothing)
{
    ScopedGlobal<Object*> none(&InstallQualitySettings, nullptr, GetManagerByIndexUnchecked(kQualitySettings));
    EXPECT_EQ(0, ManagedQuality::get_names()->get_Length());
    EXPECT_EQ(0, ManagedQuality::GetQualityLevel());
    ManagedQuality::SetQualityLevel(3, true);
    ManagedQuality::set_lodBias(2.0f);
    EXPECT_EQ(0.0f, ManagedQuality::get_lodBias());
}

// Setting, raising and lowering must all stop at the ends of the list, and the native manager must
// agree with the managed answer after each step.
TEST_F(ManagedQualitySettings, LevelsAreNamedSetAndMovedWithinTheList)
{
    ::QualitySettings* native = MakeSettings();
    qv::Ref<qv::Array<qv::Ref<System::String>>> names = ManagedQuality::get_names();
    // An assertion, not an expectation: the loop below indexes both lists with the same counter.
    ASSERT_EQ(native->GetLevelCount(), names->get_Length());
    for (int i = 0; i < names->get_Length(); ++i)
        EXPECT_EQ(std::string(native->GetLevel(i).name.c_str()), names->Data()[i]->ToUtf8()) << i;

    EXPECT_EQ(5, ManagedQuality::GetQualityLevel());
    struct Step
    {
        int kind; // 0 set, 1 increase, 2 decrease
        int32_t index;
        int32_t expected;
    };
    // The steps run in sequence, each from the level the last one left: set 2, up to 3, down to 2,
    // set 9 stops at 5, up stays 5, set -2 stops at 0, down stays 0. The index counts only for
    // kind 0.
    const Step steps[] = {{0, 2, 2}, {1, 0, 3}, {2, 0, 2}, {0, 9, 5}, {1, 0, 5}, {0, -2, 0}, {2, 0, 0}};
    for (const Step& s : steps)
    {
        if (s.kind == 0)
            ManagedQuality::SetQualityLevel(s.index, false);
        else if (s.kind == 1)
            ManagedQuality::IncreaseLevel(false);
        else
            ManagedQuality::DecreaseLevel(false);
        EXPECT_EQ(s.expected, ManagedQuality::GetQualityLevel()) << "step " << s.kind << "/" << s.index;
        EXPECT_EQ(s.expected, native->GetCurrentIndex());
    }
}

TEST_F(ManagedQualitySettings, BudgetsReadAndWriteTheCurrentLevelWithTheSettersRepairs)
{
    ::QualitySettings* native = MakeSettings();
    native->SetQualityLevel(1, false);
    const QualitySetting& level = native->GetCurrent();
    EXPECT_EQ(level.pixelLightCount, ManagedQuality::get_pixelLightCount());
    EXPECT_EQ(level.shadowCascades, ManagedQuality::get_shadowCascades());
    EXPECT_EQ(level.shadowDistance, ManagedQuality::get_shadowDistance());
    EXPECT_EQ(level.shadowProjection, static_cast<int32_t>(ManagedQuality::get_shadowProjection()));

    ManagedQuality::set_pixelLightCount(7);
    ManagedQuality::set_softVegetation(true);
    ManagedQuality::set_antiAliasing(3); // repaired to 2
    ManagedQuality::set_vSyncCount(5);   // repaired to 2
    ManagedQuality::set_lodBias(0.0f);   // repaired to 0.01
    ManagedQuality::set_maximumLODLevel(2);
    ManagedQuality::set_masterTextureLimit(1);
    ManagedQuality::set_anisotropicFiltering(TarvoEngine::AnisotropicFiltering::ForceEnable);
    ManagedQuality::set_blendWeights(TarvoEngine::BlendWeights::FourBones);

    // The level is fetched again after the setters ran, so the check does not rest on the
    // reference taken before them.
    const QualitySetting& now = native->GetCurrent();
    EXPECT_EQ(7, now.pixelLightCount);
    EXPECT_TRUE(ManagedQuality::get_softVegetation());
    EXPECT_EQ(2, ManagedQuality::get_antiAliasing());
    EXPECT_EQ(2, ManagedQuality::get_vSyncCount());
    EXPECT_FLOAT_EQ(0.01f, ManagedQuality::get_lodBias());
    EXPECT_EQ(2, ManagedQuality::get_maximumLODLevel());
    EXPECT_EQ(1, ManagedQuality::get_masterTextureLimit());
    EXPECT_EQ(TarvoEngine::AnisotropicFiltering::ForceEnable, ManagedQuality::get_anisotropicFiltering());
    EXPECT_EQ(TarvoEngine::BlendWeights::FourBones, ManagedQuality::get_blendWeights());
    // The applying setters pushed the level: the LOD bias reached the LOD group manager.
    EXPECT_FLOAT_EQ(0.01f, GetLODGroupManagerPtr()->GetLODBias());
}

TEST_F(QueryFixture, QueuedFramesAndColourSpacesComeFromTheDeviceAndThePlayerSettings)
{
    {
        // With neither a device nor player settings the getters fall back to 0 frames and gamma.
        // The block ends both guards before the real values are tried.
        ScopedGlobal<GfxDevice*> noDevice{&SetGfxDevice, nullptr, GetGfxDevicePtr()};
        ScopedManager noSettings(kPlayerSettings, nullptr);
        EXPECT_EQ(ManagedQuality::get_maxQueuedFrames(), 0);
        EXPECT_EQ(ManagedQuality::get_activeColorSpace(), TarvoEngine::ColorSpace::Gamma);
    }
    // Declared before its guard and so destroyed after it: the global device pointer is put back
    // while this device still exists.
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> deviceScope{&SetGfxDevice, &device, GetGfxDevicePtr()};
    device.SetMaxQueuedFrames(3);
    EXPECT_EQ(ManagedQuality::get_maxQueuedFrames(), 3);

    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(::TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Listed for the fixture to destroy in TearDown. That runs after the test body, when the slot
    // guard below has already removed the object from the manager table.
    loose.push_back(settings->GetInstanceID());
    ScopedManager slot(kPlayerSettings, settings);
    for (int32_t space : {0, 1})
    {
        settings->m_ActiveColorSpace = space;
        EXPECT_EQ(ManagedQuality::get_desiredColorSpace(), static_cast<TarvoEngine::ColorSpace>(space));
        EXPECT_EQ(ManagedQuality::get_activeColorSpace(), static_cast<TarvoEngine::ColorSpace>(space));
    }
}
