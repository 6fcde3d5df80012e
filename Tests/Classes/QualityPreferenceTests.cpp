// The quality level chosen through quality settings is kept in the shell's preferences file and
// picked again by the next start's settings.
#include "Classes/Shell/Preferences.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// Runs during static initialisation, before any test, so the class is registered by the time a
// settings object is produced by type.
const bool s_QualitySettingsClass = AddSuiteClassList(&RegisterQualitySettingsClass);

// What applying a level changes, put back after the test.
struct AppliedGlobals
{
    int anisoMode, masterLimit, timeSlice, bufferSize, maximumLOD;
    float lodBias;
};
// The braces fill AppliedGlobals in declaration order, so reordering its members would mix up the
// values. Without a LOD manager, the level stays 0 and the bias 1.0, and RestoreGlobals skips
// both.
AppliedGlobals CurrentGlobals()
{
    AppliedGlobals g{Texture::GetAnisotropicFilteringMode(), Texture::GetMasterTextureLimit(), 0, 0, 0, 1.0f};
    GetAsyncUploadLimits(g.timeSlice, g.bufferSize);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
    {
        g.maximumLOD = lods->GetMaximumLODLevel();
        g.lodBias = lods->GetLODBias();
    }
    return g;
}
void RestoreGlobals(const AppliedGlobals& g)
{
    Texture::SetAnisotropicFilteringMode(g.anisoMode);
    Texture::SetMasterTextureLimit(g.masterLimit, false);
    SetAsyncUploadLimits(g.timeSlice, g.bufferSize);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
    {
        lods->SetMaximumLODLevel(g.maximumLOD);
        lods->SetLODBias(g.lodBias);
    }
}

// Goes through the steps of a start: produce, defaults, then the load step. Both preference stores
// must be installed before the call, or a saved level could not be picked up. The caller destroys
// the object.
QualitySettings* StartQualitySettings()
{
    auto* settings = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetDefaults();
    settings->OnAfterLoad(0);
    return settings;
}

class QualityPreference : public TemporaryFolderTest
{
};
} // namespace

TEST_F(QualityPreference, TheChosenLevelSurvivesARestart)
{
    // Setting the current values changes nothing; the second copy is what gets restored. Declared
    // first, it is destroyed last, after everything that applies a level.
    ScopedGlobal<AppliedGlobals> applied(&RestoreGlobals, CurrentGlobals(), CurrentGlobals());
    ScopedGlobal<QualityPreferenceStore> quality(&SetQualityPreferenceStore,
                                                 QualityPreferenceStore{&PlayerPrefs::GetInt, &PlayerPrefs::SetInt},
                                                 QualityPreferenceStore{});
    const core::string path = Path("Library/Preferences/player.prefs");
    {
        PreferencesStore store(path.c_str());
        ScopedGlobal<PreferencesStore*> installed(&SetPreferencesStore, &store, nullptr);
        QualitySettings* first = StartQualitySettings();
        EXPECT_EQ(first->GetCurrentIndex(), QualitySettings::kDefaultLevel);
        first->SetQualityLevel(1, false);
        // Writes the level to the file, which is all that the second store shares with the first.
        EXPECT_TRUE(PlayerPrefs::Sync());
        DestroySingleObject(first);
    }
    // The next start reads the file again.
    PreferencesStore restarted(path.c_str());
    ScopedGlobal<PreferencesStore*> installed(&SetPreferencesStore, &restarted, nullptr);
    // The fallback of -1 keeps a missing key apart from a stored level, and this checks the file
    // before any settings object has read it.
    EXPECT_EQ(restarted.GetInt(QualitySettings::kPreferenceKey, -1), 1);
    QualitySettings* second = StartQualitySettings();
    EXPECT_EQ(second->GetCurrentIndex(), 1);
    DestroySingleObject(second);
}
