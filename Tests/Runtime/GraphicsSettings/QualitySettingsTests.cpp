// Quality settings: the built-in levels, the repairs, the preference that chooses the level, what
// applying a level pushes into textures, LOD groups, uploads and the display, and the stored form
// (current, older versions, hostile counts).
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Stands in for the stored preferences. The map is static and outlives a test, so the fixture
// clears it.
std::map<std::string, int32_t>& Preferences()
{
    static std::map<std::string, int32_t> store;
    return store;
}
int32_t GetPreference(const char* key, int32_t fallback)
{
    // Looks the key up with find and not with the index operator, so asking for a missing
    // preference does not create it.
    auto it = Preferences().find(key);
    return it != Preferences().end() ? it->second : fallback;
}
bool SetPreference(const char* key, int32_t value)
{
    Preferences()[key] = value;
    return true;
}

// Counts the requests to apply the resolution again. Global because the screen is handed over to
// the screen manager and the tests keep no pointer to it.
int g_DisplayReapplied = 0;
class CountingScreen : public ScreenManager
{
  public:
    void RequestCurrentResolution() override { ++g_DisplayReapplied; }
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

// ScopedGlobal sets and restores a single value through a single setter. These small structs and
// their setters bundle settings that belong together so that one guard can hold them.
struct TextureGlobals
{
    int anisoMode;
    int masterLimit;
};
void SetTextureGlobals(const TextureGlobals& g)
{
    Texture::SetAnisotropicFilteringMode(g.anisoMode);
    Texture::SetMasterTextureLimit(g.masterLimit, false);
}
TextureGlobals CurrentTextureGlobals()
{
    return {Texture::GetAnisotropicFilteringMode(), Texture::GetMasterTextureLimit()};
}

// The same bundling for the two upload limits, which the engine sets and gets as a pair.
struct UploadLimits
{
    int timeSlice;
    int bufferSize;
};
void SetUploadLimits(const UploadLimits& l)
{
    SetAsyncUploadLimits(l.timeSlice, l.bufferSize);
}
UploadLimits CurrentUploadLimits()
{
    UploadLimits l{};
    GetAsyncUploadLimits(l.timeSlice, l.bufferSize);
    return l;
}

struct LODLimits
{
    float bias;
    int maximum;
};
// Uses the LOD group manager without a null check, so the manager must exist before the fixture is
// built.
void SetLODLimits(const LODLimits& l)
{
    GetLODGroupManagerPtr()->SetLODBias(l.bias);
    GetLODGroupManagerPtr()->SetMaximumLODLevel(l.maximum);
}

// Applying a level changes engine-wide state, so the fixture holds a guard for each part of it:
// the preference store, textures, uploads and LOD groups. The settings objects are destroyed in
// the destructor body, while the guards are still in force, and after that the guards put the
// former values back.
class QualitySettingsTest : public ::testing::Test
{
  protected:
    QualitySettingsTest()
        : m_Store(&SetQualityPreferenceStore, QualityPreferenceStore{&GetPreference, &SetPreference},
                  QualityPreferenceStore{}),
          m_Textures(&SetTextureGlobals, CurrentTextureGlobals(), CurrentTextureGlobals()),
          m_Uploads(&SetUploadLimits, CurrentUploadLimits(), CurrentUploadLimits()),
          m_LODs(&SetLODLimits, LODLimits{1.0f, 0},
                 LODLimits{GetLODGroupManagerPtr()->GetLODBias(), GetLODGroupManagerPtr()->GetMaximumLODLevel()})
    {
        // The map and the counter are globals, so what an earlier test left in them has to go.
        Preferences().clear();
        g_DisplayReapplied = 0;
    }
    ~QualitySettingsTest() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    // With reset the object holds the six built-in levels. Without it the object stays as
    // produced, which suits the reading tests: levels found after a load then came from the load
    // and not from ResetDefaults.
    QualitySettings* Make(bool reset = true)
    {
        auto* settings = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(settings);
        if (reset)
            settings->ResetDefaults();
        return settings;
    }

    std::vector<Object*> m_Made;

  private:
    ScopedGlobal<QualityPreferenceStore> m_Store;
    ScopedGlobal<TextureGlobals> m_Textures;
    ScopedGlobal<UploadLimits> m_Uploads;
    ScopedGlobal<LODLimits> m_LODs;
};

// The screen manager for one test (the display's re-apply is counted).
struct ScopedScreen
{
    // A scope guard, so that the screen is removed even when a failed ASSERT leaves the test
    // early.
    ScopedScreen() { InitScreenManager(new CountingScreen()); }
    ~ScopedScreen() { CleanupScreenManager(); }
};

// Older stored forms, field by field as those versions stored them.
struct OldLevel
{
    // Holds just two of a level's fields. Whatever else a converted level contains must therefore
    // come from somewhere other than the bytes, which the conversion test makes use of.
    int version = 1;
    int32_t pixelLightCount = 7;
    bool syncToVBL = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads the single byte of the switch, so that a record takes 4 + 1 + 3 = 8 bytes and the
        // next one starts aligned.
        transfer.Align();
    }
};

// The levels are six fixed fields told apart by field name, not a counted list, and no level name
// is stored as text.
struct OldQualitySettings
{
    int version = 2;
    OldLevel levels[6];
    int32_t mobile = 1;
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kNames[i]);
        // These three defaults stay at 3 while the mobile one can be varied, so the level index
        // after the conversion shows which default was taken.
        int32_t standalone = 3, web = 3, editor = 3;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(web, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
};

// Tree and bytes come from the same Transfer function, so they describe the same layout. The
// caller needs both, because the tolerant reader finds the old fields through the tree.
std::vector<uint8_t> WriteOld(OldQualitySettings& old, TypeTree& tree)
{
    GenerateTypeTree(old, "QualitySettings", tree, 0);
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(old, "QualitySettings");
    return std::vector<uint8_t>(out.begin(), out.end());
}
} // namespace

TEST_F(QualitySettingsTest, TheSixBuiltinLevelsStartAtFantastic)
{
    QualitySettings* settings = Make();
    ASSERT_EQ(settings->GetLevelCount(), 6);
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    // Lists the values that differ between levels. Those that are the same for all six, such as
    // the upload limits 2 and 4, are checked in the loop without a column.
    struct Row
    {
        const char* name;
        int pixelLights, shadows, resolution, cascades;
        float distance;
        int blendWeights, textureQuality, aniso, antiAliasing;
        bool softParticles, softVegetation;
        int vSync;
        float lodBias;
        int raycastBudget;
    } rows[] = {
        {"Fastest", 0, 0, 0, 1, 15, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
        {"Fast", 0, 0, 0, 1, 20, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
        {"Simple", 1, 1, 0, 1, 20, 2, 0, 1, 0, false, false, 1, 0.7f, 64},
        {"Good", 2, 2, 1, 2, 40, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 2, 70, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
        {"Fantastic", 4, 2, 2, 4, 150, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
    };
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& l = settings->GetLevels()[static_cast<size_t>(i)];
        const Row& r = rows[i];
        EXPECT_STREQ(l.name.c_str(), r.name);
        EXPECT_EQ(l.pixelLightCount, r.pixelLights) << r.name;
        EXPECT_EQ(l.shadows, r.shadows) << r.name;
        EXPECT_EQ(l.shadowResolution, r.resolution) << r.name;
        EXPECT_EQ(l.shadowProjection, 1) << r.name;
        EXPECT_EQ(l.shadowCascades, r.cascades) << r.name;
        // Exact comparison works here because the expected distances are whole numbers, which a
        // float holds exactly.
        EXPECT_EQ(l.shadowDistance, r.distance) << r.name;
        EXPECT_EQ(l.blendWeights, r.blendWeights) << r.name;
        EXPECT_EQ(l.textureQuality, r.textureQuality) << r.name;
        EXPECT_EQ(l.anisotropicTextures, r.aniso) << r.name;
        EXPECT_EQ(l.antiAliasing, r.antiAliasing) << r.name;
        EXPECT_EQ(l.softParticles, r.softParticles) << r.name;
        EXPECT_EQ(l.softVegetation, r.softVegetation) << r.name;
        // Needs no column either: the probes are on from index 3, Good, upwards.
        EXPECT_EQ(l.realtimeReflectionProbes, i >= 3) << r.name;
        EXPECT_EQ(l.vSyncCount, r.vSync) << r.name;
        EXPECT_EQ(l.lodBias, r.lodBias) << r.name;
        EXPECT_EQ(l.particleRaycastBudget, r.raycastBudget) << r.name;
        EXPECT_EQ(l.asyncUploadTimeSlice, 2) << r.name;
        EXPECT_EQ(l.asyncUploadBufferSize, 4) << r.name;
        EXPECT_FLOAT_EQ(l.shadowCascade2Split, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(l.shadowCascade4Split.z, 0.46666667f);
    }
}

TEST_F(QualitySettingsTest, RepairsClampEveryRangedFieldAndTheSettersEndWithTheRepairedValue)
{
    // Each case pairs one change with the value the level must end up with. In-between values go
    // down to the nearest allowed one, such as 3 to 2 or 9 to 8 samples. NaN ends at the lower
    // bound, which a plain pair of comparisons would miss, since each comparison with NaN is
    // false. The lambdas capture nothing, which lets them convert to function pointers.
    struct Case
    {
        const char* what;
        void (*set)(QualitySettings&);
        bool (*check)(const QualitySetting&);
    } cases[] = {
        {"anti-aliasing 3 -> 2", [](QualitySettings& s) { s.SetAntiAliasing(3); },
         [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"anti-aliasing 9 -> 8", [](QualitySettings& s) { s.SetAntiAliasing(9); },
         [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"anti-aliasing 1 -> 0", [](QualitySettings& s) { s.SetAntiAliasing(1); },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"vertical sync 5 -> 2", [](QualitySettings& s) { s.SetVSyncCount(5); },
         [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"cascades 3 -> 2",
         [](QualitySettings& s)
         {
             // Writes the field directly, which repairs nothing by itself, so CheckConsistency has
             // to follow. The cases that go through a setter alone show that the setter repairs.
             s.GetCurrentForEdit().shadowCascades = 3;
             s.CheckConsistency();
         },
         [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"blend weights 0 -> 1", [](QualitySettings& s) { s.SetBlendWeights(0); },
         [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"blend weights 7 -> 4", [](QualitySettings& s) { s.SetBlendWeights(7); },
         [](const QualitySetting& l) { return l.blendWeights == 4; }},
        {"LOD bias 0 -> 0.01", [](QualitySettings& s) { s.SetLODBias(0.0f); },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"LOD bias NaN -> 0.01", [](QualitySettings& s) { s.SetLODBias(std::nanf("")); },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"maximum LOD 9 -> 7", [](QualitySettings& s) { s.SetMaximumLODLevel(9); },
         [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"texture limit -1 -> 0", [](QualitySettings& s) { s.SetMasterTextureLimit(-1); },
         [](const QualitySetting& l) { return l.textureQuality == 0; }},
        {"aniso 5 -> 2", [](QualitySettings& s) { s.SetAnisotropicFiltering(5); },
         [](const QualitySetting& l) { return l.anisotropicTextures == 2; }},
        {"negative distances -> 0",
         [](QualitySettings& s)
         {
             s.SetShadowDistance(-4.0f);
             s.GetCurrentForEdit().shadowNearPlaneOffset = -1.0f;
             s.CheckConsistency();
         },
         [](const QualitySetting& l) { return l.shadowDistance == 0.0f && l.shadowNearPlaneOffset == 0.0f; }},
        {"shadows, resolution, projection",
         [](QualitySettings& s)
         {
             // Breaks four fields at once, above and below their ranges, so one pass has to repair
             // them all: 3 to 2, -1 to 0, 4 to 1 and -3 to 0.
             QualitySetting& l = s.GetCurrentForEdit();
             l.shadows = 3;
             l.shadowResolution = -1;
             l.shadowProjection = 4;
             l.pixelLightCount = -3;
             s.CheckConsistency();
         },
         [](const QualitySetting& l)
         { return l.shadows == 2 && l.shadowResolution == 0 && l.shadowProjection == 1 && l.pixelLightCount == 0; }},
    };
    for (const Case& c : cases)
    {
        // New settings for each case, so a value repaired earlier cannot make a later check pass.
        QualitySettings* settings = Make();
        c.set(*settings);
        EXPECT_TRUE(c.check(settings->GetCurrent())) << c.what;
    }
    // Only-storing setters repair nothing.
    QualitySettings* settings = Make();
    // The -2 stays until CheckConsistency runs, which the last case above shows turning -3 into 0.
    // Code that reads the count in between has to expect a negative one.
    settings->SetPixelLightCount(-2);
    EXPECT_EQ(settings->GetCurrent().pixelLightCount, -2);
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheLevelClampedAndSurvivesARestart)
{
    // Six levels give the indices 0 to 5, so 9 is cut to 5 and -2 raised to 0. New settings start
    // at 5, so the other two cases are the ones that prove the preference was read.
    const struct
    {
        int32_t stored;
        int expected;
    } cases[] = {{9, 5}, {-2, 0}, {3, 3}};
    for (const auto& c : cases)
    {
        Preferences()[QualitySettings::kPreferenceKey] = c.stored;
        QualitySettings* settings = Make();
        // The preference is looked up here, after the load, and not when the settings are made.
        settings->OnAfterLoad(0);
        EXPECT_EQ(settings->GetCurrentIndex(), c.expected) << c.stored;
    }
    // No preference: the stored index stays.
    Preferences().clear();
    QualitySettings* first = Make();
    first->OnAfterLoad(0);
    EXPECT_EQ(first->GetCurrentIndex(), 5);
    // Choosing a level writes the preference at once. No separate save is needed.
    first->SetQualityLevel(2, false);
    // The index operator gives 0 for a missing key, so a 2 can only have been written by the call
    // above.
    EXPECT_EQ(Preferences()[QualitySettings::kPreferenceKey], 2);
    // The next start reads the choice back over the stored index.
    QualitySettings* restarted = Make();
    // The object's own index is 5 from its defaults, and the preference of 2 replaces it.
    restarted->OnAfterLoad(0);
    EXPECT_EQ(restarted->GetCurrentIndex(), 2);
    // At the top, IncreaseLevel keeps the level but still writes the preference.
    restarted->SetQualityLevel(5, false);
    // Emptied so that the entry found below must come from the next call and not from the one
    // before.
    Preferences().clear();
    // Asks for 5 + 1 = 6, which is clamped before it is stored: the preference becomes 5, not 6.
    restarted->SetQualityLevel(restarted->GetCurrentIndex() + 1, false);
    EXPECT_EQ(restarted->GetCurrentIndex(), 5);
    EXPECT_EQ(Preferences()[QualitySettings::kPreferenceKey], 5);
}

TEST_F(QualitySettingsTest, ApplyingALevelPushesTexturesLODsAndUploads)
{
    QualitySettings* settings = Make();
    // Edits the level before it is chosen. The values 7 and 9 differ from the built-in 2 and 4, so
    // finding them in the engine shows that they came from this level.
    QualitySetting& fast = settings->GetLevelsForEdit()[1];
    fast.asyncUploadTimeSlice = 7;
    fast.asyncUploadBufferSize = 9;
    fast.maximumLODLevel = 1;
    // Larger than the level's own maximum of 1, so the two can be told apart in the results below.
    settings->m_StrippedMaximumLODLevel = 3;
    settings->SetQualityLevel(1, false);
    // The expected numbers are those of Fast in the built-in table: anisotropic filtering 0,
    // texture limit 0 and, further down, LOD bias 0.4.
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);
    int slice = 0, size = 0;
    GetAsyncUploadLimits(slice, size);
    EXPECT_EQ(slice, 7);
    EXPECT_EQ(size, 9);
    EXPECT_FLOAT_EQ(GetLODGroupManagerPtr()->GetLODBias(), 0.4f);
    // Not playing: the stripped level does not raise the maximum.
    EXPECT_EQ(GetLODGroupManagerPtr()->GetMaximumLODLevel(), IsGamePlaying() ? 3 : 1);
    {
        // While playing, the larger of the level's 1 and the stripped 3 counts. The level is
        // applied again after the switch to playing, and the guard restores the former state at
        // the end of the block.
        ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
        settings->ApplySettings(-1, false);
        EXPECT_EQ(GetLODGroupManagerPtr()->GetMaximumLODLevel(), 3);
    }
    // Fastest is the one built-in level with a texture limit of 1. Going on to Beautiful must
    // bring the limit back to 0 and not leave it behind.
    settings->SetQualityLevel(0, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    settings->SetQualityLevel(4, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);
    // A script setter that applies: the texture limit.
    settings->SetMasterTextureLimit(2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
}

TEST_F(QualitySettingsTest, ExpensiveChangesReapplyTheDisplayOnlyWhenAskedAndNeeded)
{
    // Installed before the first level change, so that the requests made from here on reach the
    // counting screen.
    ScopedScreen screen;
    QualitySettings* settings = Make();
    settings->SetQualityLevel(1, false);
    // Starts the count after moving to Fast, so that the step to the known starting level is not
    // included.
    g_DisplayReapplied = 0;
    settings->SetQualityLevel(4, true); // anti-aliasing 0 -> 2
    EXPECT_EQ(g_DisplayReapplied, 1);
    // Anti-aliasing goes from 2 back to 0 here, but the expensive changes are not asked for, so
    // the count stays.
    settings->SetQualityLevel(1, false);
    EXPECT_EQ(g_DisplayReapplied, 1);
    // From Fast to Fantastic anti-aliasing changes again, which makes the second request. The step
    // down to Beautiful adds none, as both levels have anti-aliasing 2 and sync 1.
    settings->SetQualityLevel(5, true);
    settings->SetQualityLevel(4, true); // same anti-aliasing and sync
    EXPECT_EQ(g_DisplayReapplied, 2);
    // The sync setter re-applies the display when the value changes; the anti-aliasing setter does not.
    settings->SetVSyncCount(2);
    EXPECT_EQ(g_DisplayReapplied, 3);
    // The value is already 2, so this call requests nothing. The next one changes anti-aliasing
    // from 2 to 4 and requests nothing either.
    settings->SetVSyncCount(2);
    settings->SetAntiAliasing(4);
    EXPECT_EQ(g_DisplayReapplied, 3);
}

TEST_F(QualitySettingsTest, TheDisplayAsksForTheCurrentAntiAliasingClampedToFour)
{
    int samples = -1;
    {
        // An empty manager slot makes the function answer false, so the caller must look at the
        // result before it uses the sample count.
        ScopedManager none(kQualitySettings, nullptr);
        EXPECT_FALSE(GetQualityAntiAliasingForDisplay(&samples));
    }
    QualitySettings* settings = Make();
    // 8 is a legal value for a level, as the repairs keep it. The limit of 4 applies to what the
    // display is told.
    settings->GetCurrentForEdit().antiAliasing = 8;
    // Declared after the settings are made and gone at the end of the test, so the slot is given
    // up before the fixture destroys them.
    ScopedManager installed(kQualitySettings, settings);
    ASSERT_TRUE(GetQualityAntiAliasingForDisplay(&samples));
    EXPECT_EQ(samples, 4);
}

TEST_F(QualitySettingsTest, TheStoredFormRoundTripsUnderEveryKind)
{
    QualitySettings* stored = Make();
    // The changes touch a string, a vector, a switch, the stripped level and the index, so the
    // round trip covers different kinds of fields with values that are not the defaults.
    stored->GetLevelsForEdit()[2].name = "Middle";
    stored->GetLevelsForEdit()[2].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
    stored->GetLevelsForEdit()[4].softVegetation = false;
    stored->m_StrippedMaximumLODLevel = 2;
    stored->SetQualityLevel(3, false);
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    // Index, count, six levels (a name of n characters takes 4 + n aligned to 4), the stripped level.
    size_t expected = 4 + 4 + 4;
    // A level has 72 + 12 + 4 = 88 bytes besides its name. Middle takes 4 + 8 for the name, 100 in
    // all, and Fast 4 + 4, 96 in all. The six levels and the 12 bytes outside them come to 612. A
    // field added to a level changes this sum.
    for (const QualitySetting& l : stored->GetLevels())
        expected += 4 + ((l.name.size() + 3) & ~size_t(3)) + 18 * 4 + 12 + 4;
    EXPECT_EQ(bytes.size(), expected);
    const TypeTree tree = StoredTypeTree(*stored, "QualitySettings");
    // The factory returns settings without defaults, so each kind of read starts from an object
    // that does not already hold the built-in levels.
    ExpectStoredRoundTrip(
        bytes, tree, [&] { return Make(false); },
        [](QualitySettings& read)
        {
            EXPECT_EQ(read.GetCurrentIndex(), 3);
            EXPECT_STREQ(read.GetLevels()[2].name.c_str(), "Middle");
        });
}

TEST_F(QualitySettingsTest, OlderVersionsAreConverted)
{
    // Version 2: six named records over the built-in levels, shadow projection 0, the mobile default
    // as the current level, and the version-1 sync switch as the count.
    OldQualitySettings old;
    old.version = 2;
    // The other three defaults are stored as 3, so the index of 1 expected below can come from the
    // mobile one alone.
    old.mobile = 1;
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteOld(old, tree);
    QualitySettings* read = Make(false);
    ConsoleCapture console;
    ReadStoredForm(bytes, *read, StoredReadKind::Tolerant, &tree);
    // Converting an old version is an ordinary load and must not print anything.
    EXPECT_EQ(console.Text(), "");
    ASSERT_EQ(read->GetLevelCount(), 6);
    EXPECT_EQ(read->GetCurrentIndex(), 1);
    const char* const names[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& l = read->GetLevels()[static_cast<size_t>(i)];
        EXPECT_STREQ(l.name.c_str(), names[i]);
        // The built-in levels have projection 1, so the 0 is set by the conversion.
        EXPECT_EQ(l.shadowProjection, 0) << i;
        // No built-in level has 7 pixel lights, so this value was read from the record.
        EXPECT_EQ(l.pixelLightCount, 7) << i;
        // Fastest and Fast have a built-in sync count of 0, so the 1 shows that the stored switch
        // wins over the level underneath.
        EXPECT_EQ(l.vSyncCount, 1) << i;
        // The old record has no LOD bias, and the built-in level with the same index supplies it.
        EXPECT_EQ(l.lodBias, QualitySettings::GetBuiltinLevel(i).lodBias) << i;
    }
    // Version 3 keeps the stored projection.
    old.version = 3;
    TypeTree tree3;
    const std::vector<uint8_t> bytes3 = WriteOld(old, tree3);
    QualitySettings* read3 = Make(false);
    ReadStoredForm(bytes3, *read3, StoredReadKind::Tolerant, &tree3);
    ASSERT_EQ(read3->GetLevelCount(), 6);
    EXPECT_EQ(read3->GetLevels()[0].shadowProjection, 1);
}

TEST_F(QualitySettingsTest, AnEmptyListBecomesOneGoodLevelBeforeTheLevelIsRead)
{
    QualitySettings* stored = Make();
    // Removes the levels and leaves the index at 5, so the stored form has an index that points at
    // nothing.
    stored->GetLevelsForEdit().clear();
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    QualitySettings* read = Make(false);
    ReadStoredForm(bytes, *read, StoredReadKind::Stream);
    // The read itself accepts zero levels. The list is filled later, in OnAfterLoad.
    EXPECT_EQ(read->GetLevelCount(), 0);
    // Every access is checked while the list is empty.
    EXPECT_EQ(read->GetCurrent().lodBias, 1.0f);
    // With no level to change, the setters have to return without touching the list, and the index
    // stays 0.
    read->SetShadowDistance(3.0f);
    read->SetQualityLevel(4, false);
    EXPECT_EQ(read->GetCurrentIndex(), 0);
    Preferences()[QualitySettings::kPreferenceKey] = 4;
    // The Good level is added before the preference of 4 is looked at, so the 4 is clamped against
    // a list of one and gives index 0.
    read->OnAfterLoad(0);
    ASSERT_EQ(read->GetLevelCount(), 1);
    EXPECT_STREQ(read->GetCurrent().name.c_str(), "Good");
    EXPECT_EQ(read->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, AHostileLevelCountFailsTheLoadWithoutAllocating)
{
    QualitySettings* stored = Make();
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    // A negative count, one slightly too large and the largest possible. For 8 levels even empty
    // names need 8 x 92 = 736 bytes, while 604 follow the count, so the check has to weigh the
    // count against the bytes left.
    for (int32_t count : {-1, 8, 0x7FFFFFFF})
    {
        std::vector<uint8_t> damaged = bytes;
        // The count follows the 4 bytes of the current index.
        std::memcpy(damaged.data() + 4, &count, 4);
        QualitySettings* read = Make(false);
        ConsoleCapture console;
        ReadStoredForm(damaged, *read, StoredReadKind::Stream);
        EXPECT_NE(console.Text().find("quality settings are corrupt"), std::string::npos) << count;
        // The damaged list is dropped as a whole: no level read before the failure stays behind.
        EXPECT_EQ(read->GetLevelCount(), 0) << count;
    }
}
