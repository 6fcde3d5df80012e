/*
 * Checks how PlayerSettings is stored, described, read, repaired and applied after loading. The
 * stored form is compared with bytes written out by hand, and a pair of helpers fills an object
 * and verifies it after each way of reading. Small structs with old field names or another field
 * order are written as records and then read by the tolerant reader, which matches by name. Tests
 * of load-time effects replace process-wide state such as cursor hooks, stack-trace modes and the
 * manager slot through scoped objects. The cursor test also registers a class, so it runs in a
 * child process.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedCommandLine.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

// A declaration is enough here, because the type serves only as a template argument of PPtr and
// TypeOf.
class Texture2D;

namespace
{
using ScopedPlayerSettings = ScopedObject<PlayerSettings>;

// The record of a new instance, written out by hand: field order, defaults and alignment.
std::vector<uint8_t> DefaultPlayerSettingsBytes()
{
    // The calls append in record order, and Align pads to the next multiple of four. The four GUID
    // words take 16 bytes, the bool makes 17 and Align brings the record to 20.
    RecordBytes r;
    r.UInt(0).UInt(0).UInt(0).UInt(0).Bool(false).Align(); // productGUID, AndroidProfiler
    r.Int(4).Int(2).Bool(false).Align().Int(60).Align();   // orientation, device, on-demand, accelerometer
    r.Str("").Str("").Ref().Float(0).Float(0);             // names, cursor, hotspot
    // The divisions stay as float expressions because the comparison is byte for byte, and a
    // rounded decimal could differ in its last bit.
    r.Float(34 / 255.0f).Float(44 / 255.0f).Float(54 / 255.0f).Float(1.0f); // splash background colour
    r.Bool(true).Bool(true).Align().Float(1.0f).Int(1).Int(1).Int(0).Align();
    r.Float(1).Float(1).Float(1).Float(1);                                     // zooms and aspects
    r.Float(0).Float(0).Float(1).Float(1).Float(0).Float(0).Float(1).Float(1); // the two UV rectangles
    // An empty logo list is stored as just its element count of 0, so the three references follow
    // it directly.
    r.Int(0).Ref().Ref().Ref();                                                // logos, backgrounds, VR splash
    r.Ref().Int(1024).Int(768).Int(960).Int(600).Int(0).Int(0).Bool(true).Bool(false).Align();
    // A vector is stored as its count followed by its elements: here six stack-trace modes, all at
    // their default of 1.
    r.Int(6);
    for (int i = 0; i < 6; ++i)
        r.Int(1);
    r.Int(-1).Int(-1).Int(-1).Int(0).Int(1);
    r.Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    r.Bool(true).Bool(true).Bool(false).Bool(false).Bool(false).Bool(false).Align();
    r.Int(0);
    r.Bool(false).Bool(true).Bool(true).Bool(false).Bool(false).Bool(false).Bool(false).Align();
    r.Str("public.app-category.games");
    // No Align inside the loop: these eight flags and the bool written right after it form one run
    // of nine bytes, padded once at its end.
    for (int i = 0; i < 8; ++i)
        r.Bool(false); // GPU skinning, graphics jobs, five console switches, visible in background
    r.Bool(true).Align().Int(0).Int(2).Int(1).Int(1).Align();
    r.UInt(0).Bool(false).Align().Bool(false).Align().Bool(false).Align();
    r.Bool(false).Bool(true).Bool(false).Bool(false).Align();
    r.Int(0).Int(0).Int(3).Int(0).Int(1).Int(0).Int(0).Bool(true).Align();
    r.Int(0).Int(1).Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(true).Align();
    // The five aspect ratio flags come after the count as single bytes and share one Align.
    r.Int(0).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align(); // controller count, aspect ratios
    r.Str("1.0").Int(0).Int(0).Bool(true).Bool(false).Bool(false).Align();
    // Cardboard and daydream each take an int and a padded bool, 8 bytes, and hololens one int, 4
    // bytes. The "none" device is an empty record and adds no bytes.
    r.Int(0).Bool(false).Align().Int(0).Bool(false).Align().Int(1).Align(); // VR devices
    r.Bool(false).Align().Bool(false).Align();
    r.Str("").Str("").Str("").Bool(false).Bool(false); // no alignment at the end
    return r.bytes;
}

// Every field away from its default, for round trips.
void FillPlayerSettings(PlayerSettings& p)
{
    // Only the first and last words get a value, and the two differ, so words stored in reverse
    // order would be noticed.
    p.productGUID.data[0] = 0x11223344;
    p.productGUID.data[3] = 0xAABBCCDD;
    p.AndroidProfiler = true;
    p.defaultScreenOrientation = 2;
    p.accelerometerFrequency = 30;
    p.companyName = "Company";
    p.productName = "A product name longer than fifteen";
    // The reference IDs set in this function are all different, and the remapper test lists them
    // in visiting order. Changing one here means changing that list too.
    p.defaultCursor.SetInstanceID(-42);
    p.cursorHotspot = Vector2f(3.5f, -1.0f);
    SplashScreenSettings& s = p.GetSplashScreenSettings();
    s.m_SplashScreenBackgroundColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f);
    s.m_ShowTarvoSplashLogo = false;
    // Deliberately below zero: the field has to survive storage as it is, while GetOverlayOpacity
    // reports 0 for it.
    s.m_SplashScreenOverlayOpacity = -0.5f;
    s.m_SplashScreenAnimation = SplashScreenSettings::kAnimationCustom;
    s.m_SplashScreenLogoStyle = SplashScreenSettings::kLogoStyleDarkOnLight;
    s.m_SplashScreenBackgroundLandscapeUvs = Rectf{0.1f, 0.2f, 0.3f, 0.4f};
    // The second logo gets a duration but no reference, so the list also covers a null reference
    // inside an element.
    s.m_SplashScreenLogos.resize(2);
    s.m_SplashScreenLogos[0].logo.SetInstanceID(-7);
    s.m_SplashScreenLogos[0].duration = 2.5f;
    s.m_SplashScreenLogos[1].duration = 4.0f;
    s.m_SplashScreenBackgroundPortrait.SetInstanceID(-8);
    p.m_HolographicTrackingLossScreen.SetInstanceID(-9);
    p.defaultScreenWidthWeb = 800;
    p.m_StereoRenderingPath = 1;
    p.m_ActiveColorSpace = 1;
    // Changing only entries 2 and 4 turns the default list into 1, 1, 0, 1, 2, 1, which shows a
    // shifted element as well as a lost one.
    p.m_StackTraceTypes[2] = 0;
    p.m_StackTraceTypes[4] = 2;
    p.iosAppInBackgroundBehavior = 1;
    p.allowedAutorotateToLandscapeLeft = false;
    p.prepareIOSForRecording = true;
    p.deferSystemGesturesMode = 5;
    p.macAppStoreCategory = "public.app-category.puzzle-games";
    p.graphicsJobs = true;
    p.graphicsJobMode = 1;
    p.macFullscreenMode = 3;
    p.xboxSpeechDB = 0xFFFFFFF0u;
    p.xboxEnablePIXSampling = true;
    p.xboxOneXResolution = 5;
    p.wiiUControllerCount = 2;
    p.m_SupportedAspectRatios.enabled[AspectRatios::kAspect5by4] = false;
    p.bundleVersion = "2.3.4";
    p.preloadedAssets.push_back(PPtr<Object>(-100));
    p.preloadedAssets.push_back(PPtr<Object>(-101));
    p.vrSettings.cardboard.depthFormat = 2;
    p.vrSettings.cardboard.enableTransitionView = true;
    p.vrSettings.daydream.useSustainedPerformanceMode = true;
    p.vrSettings.hololens.depthFormat = 0;
    p.useHDRDisplay = true;
    p.cloudProjectId = "cloud";
    p.organizationId = "org";
    p.enableNewInputSystem = true;
}

// Counterpart of FillPlayerSettings: a value changed there has to be changed here as well. Where a
// getter exists it is often used in place of the field, so the accessors are covered too.
void ExpectFilled(const PlayerSettings& p)
{
    EXPECT_EQ(p.productGUID.data[0], 0x11223344u);
    EXPECT_EQ(p.productGUID.data[3], 0xAABBCCDDu);
    EXPECT_TRUE(p.AndroidProfiler);
    EXPECT_EQ(p.defaultScreenOrientation, 2);
    EXPECT_EQ(p.accelerometerFrequency, 30);
    EXPECT_EQ(p.companyName, "Company");
    EXPECT_EQ(p.productName, "A product name longer than fifteen");
    EXPECT_EQ(p.defaultCursor.GetInstanceID(), -42);
    EXPECT_EQ(p.cursorHotspot.x, 3.5f);
    EXPECT_EQ(p.cursorHotspot.y, -1.0f);
    const SplashScreenSettings& s = p.GetSplashScreenSettings();
    EXPECT_TRUE(s.m_SplashScreenBackgroundColor == ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f));
    // FillPlayerSettings leaves this flag at its default of true while it clears the logo flag, so
    // mixing up the two would fail.
    EXPECT_TRUE(s.m_ShowTarvoSplashScreen);
    EXPECT_FALSE(s.m_ShowTarvoSplashLogo);
    // The stored value stays at -0.5, and the limit to 0 is applied only by the getter checked
    // next. A clamp during reading or writing would break this line.
    EXPECT_EQ(s.m_SplashScreenOverlayOpacity, -0.5f);
    EXPECT_EQ(s.GetOverlayOpacity(), 0.0f);
    EXPECT_EQ(s.m_SplashScreenAnimation, SplashScreenSettings::kAnimationCustom);
    EXPECT_EQ(s.m_SplashScreenLogoStyle, SplashScreenSettings::kLogoStyleDarkOnLight);
    EXPECT_TRUE(s.GetBackgroundLandscapeUvs() == (Rectf{0.1f, 0.2f, 0.3f, 0.4f}));
    // ASSERT, because the elements are indexed below. It leaves only this helper on failure, and
    // the calling test goes on.
    ASSERT_EQ(s.m_SplashScreenLogos.size(), 2u);
    EXPECT_EQ(s.m_SplashScreenLogos[0].logo.GetInstanceID(), -7);
    EXPECT_EQ(s.m_SplashScreenLogos[0].duration, 2.5f);
    EXPECT_EQ(s.m_SplashScreenLogos[1].duration, 4.0f);
    EXPECT_EQ(s.GetBackgroundPortrait().GetInstanceID(), -8);
    EXPECT_EQ(p.m_HolographicTrackingLossScreen.GetInstanceID(), -9);
    EXPECT_EQ(p.defaultScreenWidthWeb, 800);
    EXPECT_EQ(p.m_StereoRenderingPath, 1);
    EXPECT_EQ(p.GetColorSpace(), 1);
    const int32_t modes[6] = {1, 1, 0, 1, 2, 1};
    ASSERT_EQ(p.m_StackTraceTypes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.m_StackTraceTypes[i], modes[i]) << i;
    EXPECT_EQ(p.iosAppInBackgroundBehavior, 1);
    // Index 3 is landscape left, the one orientation that FillPlayerSettings switches off.
    EXPECT_FALSE(p.GetAutorotationAllowed(3));
    EXPECT_TRUE(p.prepareIOSForRecording);
    EXPECT_EQ(p.deferSystemGesturesMode, 5);
    EXPECT_EQ(p.macAppStoreCategory, "public.app-category.puzzle-games");
    EXPECT_TRUE(p.graphicsJobs);
    EXPECT_EQ(p.graphicsJobMode, 1);
    EXPECT_EQ(p.macFullscreenMode, 3);
    EXPECT_EQ(p.xboxSpeechDB, 0xFFFFFFF0u);
    EXPECT_TRUE(p.xboxEnablePIXSampling);
    EXPECT_EQ(p.xboxOneXResolution, 5);
    EXPECT_EQ(p.wiiUControllerCount, 2);
    EXPECT_FALSE(p.m_SupportedAspectRatios.enabled[AspectRatios::kAspect5by4]);
    EXPECT_TRUE(p.m_SupportedAspectRatios.enabled[AspectRatios::kOthers]);
    EXPECT_EQ(p.bundleVersion, "2.3.4");
    ASSERT_EQ(p.preloadedAssets.size(), 2u);
    EXPECT_EQ(p.preloadedAssets[1].GetInstanceID(), -101);
    EXPECT_EQ(p.GetVRSettings().cardboard.depthFormat, 2);
    EXPECT_TRUE(p.GetVRSettings().cardboard.enableTransitionView);
    EXPECT_TRUE(p.GetVRSettings().daydream.useSustainedPerformanceMode);
    EXPECT_EQ(p.GetVRSettings().hololens.depthFormat, 0);
    EXPECT_TRUE(p.useHDRDisplay);
    EXPECT_EQ(p.cloudProjectId, "cloud");
    EXPECT_EQ(p.organizationId, "org");
    EXPECT_TRUE(p.enableNewInputSystem);
}

// Logs each ID it is asked about, in order, and answers with the ID minus 1000. A test can
// therefore check both which references were visited and that the answer was stored back: -42
// becomes -1042.
class RecordingRemapper : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id - 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

// A moved field, another default or a lost Align all change the bytes and fail here. An intended
// layout change needs the same change in DefaultPlayerSettingsBytes.
TEST(PlayerSettings, NewInstanceWritesTheDefaultRecord)
{
    ScopedPlayerSettings p;
    EXPECT_EQ(WriteRecord(*p), DefaultPlayerSettingsBytes());
    EXPECT_STREQ(p->GetName(), "PlayerSettings");
    EXPECT_EQ(p->GetTypeRecord()->persistentTypeID, 129);
}

TEST(PlayerSettings, TypeTreeNamesTypesAndAlignment)
{
    ScopedPlayerSettings p;
    const TypeTree tree = TreeOfObject(*p);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root->m_Version, 11);
    // One expected node of the type tree. The path joins child names with dots, and an element of
    // a vector is reached through "Array.data".
    struct Node
    {
        const char* path;
        const char* type;
        // -1 is this table's mark for a size that is not compared, as for strings, vectors and
        // records that contain them or padding.
        int32_t byteSize;
        // Tells whether the node itself carries kAlignBytesFlag. In a run of bools only the last
        // one does: "16:10" has no flag, "Others" has it.
        bool aligned;
    };
    const Node nodes[] = {
        {"productGUID", "GUID", 16, false},
        {"productGUID.data[3]", "unsigned int", 4, false},
        {"AndroidProfiler", "bool", 1, true},
        {"useOnDemandResources", "bool", 1, true},
        {"companyName", "string", -1, false},
        {"defaultCursor", "PPtr<Texture2D>", 12, false},
        {"defaultCursor.m_PathID", "SInt64", 8, false},
        {"cursorHotspot", "Vector2f", 8, false},
        {"m_SplashScreenBackgroundColor", "ColorRGBA", 16, false},
        {"m_ShowTarvoSplashLogo", "bool", 1, true},
        {"m_SplashScreenDrawMode", "int", 4, true},
        {"m_SplashScreenBackgroundLandscapeUvs", "Rectf", 16, false},
        {"m_SplashScreenLogos", "vector", -1, false},
        {"m_SplashScreenLogos.Array.data", "SplashScreenLogo", 16, false},
        {"m_SplashScreenLogos.Array.data.logo", "PPtr<Sprite>", 12, false},
        {"m_SplashScreenLogos.Array.data.duration", "float", 4, true},
        {"m_VirtualRealitySplashScreen", "PPtr<Texture2D>", 12, false},
        {"m_MobileMTRendering", "bool", 1, true},
        {"m_StackTraceTypes.Array.data", "int", 4, false},
        {"Prepare IOS For Recording", "bool", 1, true},
        {"macAppStoreCategory", "string", -1, false},
        {"xboxSpeechDB", "unsigned int", 4, false},
        {"xboxEnableHeadOrientation", "bool", 1, true},
        {"m_SupportedAspectRatios", "AspectRatios", -1, false},
        {"m_SupportedAspectRatios.16:10", "bool", 1, false},
        {"m_SupportedAspectRatios.Others", "bool", 1, true},
        {"preloadedAssets.Array.data", "PPtr<Object>", 12, false},
        {"vrSettings", "VRSettings", -1, true},
        {"vrSettings.none", "DeviceNone", 0, true},
        {"vrSettings.cardboard", "Google", -1, true},
        {"vrSettings.cardboard.depthFormat", "int", 4, true},
        {"vrSettings.daydream", "Google", -1, true},
        {"vrSettings.daydream.useSustainedPerformanceMode", "bool", 1, true},
        {"vrSettings.hololens", "HoloLens", 4, true},
        {"useHDRDisplay", "bool", 1, true},
        {"enableNewInputSystem", "bool", 1, false},
    };
    for (const Node& n : nodes)
    {
        const TypeTreeIterator it = root.FindByPath(n.path);
        // Stops the test at a missing path, since the iterator is dereferenced below.
        ASSERT_FALSE(it.IsNull()) << n.path;
        EXPECT_STREQ(it.Type(), n.type) << n.path;
        if (n.byteSize != -1)
        {
            EXPECT_EQ(it->m_ByteSize, n.byteSize) << n.path;
        }
        EXPECT_EQ((it->m_MetaFlag & kAlignBytesFlag) != 0, n.aligned) << n.path;
    }
    // Masks and compares with the whole constant instead of testing for non-zero, so every bit of
    // the flag value has to be present.
    EXPECT_EQ(root.FindByPath("cursorHotspot")->m_MetaFlag & kVectorNodeMetaFlag, kVectorNodeMetaFlag);
    EXPECT_EQ(root.FindByPath("m_SplashScreenBackgroundColor")->m_MetaFlag & kVectorNodeMetaFlag, kVectorNodeMetaFlag);
    EXPECT_EQ(root.FindByPath("m_SplashScreenBackgroundPortraitUvs")->m_Version, 2);
    // The splash fields sit directly in the record; the aspect ratios keep their stored order.
    EXPECT_STREQ(root.FindByPath("cursorHotspot").Next().Name(), "m_SplashScreenBackgroundColor");
    // The names are stored with 16:10 ahead of 16:9, and records depend on that order.
    const char* ratios[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
    TypeTreeIterator ratio = root.FindByPath("m_SupportedAspectRatios").Children();
    for (const char* name : ratios)
    {
        ASSERT_FALSE(ratio.IsNull());
        EXPECT_STREQ(ratio.Name(), name);
        ratio = ratio.Next();
    }
}

TEST(PlayerSettings, RoundTripsUnderEveryReadingKind)
{
    ScopedPlayerSettings source;
    FillPlayerSettings(*source);
    const std::vector<uint8_t> bytes = WriteRecord(*source);
    const TypeTree tree = TreeOfObject(*source);
    // Kind 0 reads natively, kind 1 with swapped byte order, and kind 2 through the tolerant
    // reader with the object's own type tree as the stored layout.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        // A new target for each kind, so values left by an earlier reading cannot hide a field
        // that was skipped.
        ScopedPlayerSettings target;
        if (kind == 2)
            ReadRecordTolerant(bytes, tree, *target);
        else
            ReadRecord(bytes, *target, kind == 1);
        ExpectFilled(*target);
        // Writing the target again also covers fields that ExpectFilled doesn't look at: any
        // difference in the record shows up here.
        EXPECT_EQ(WriteRecord(*target), bytes);
    }
}

TEST(PlayerSettings, SplashAndVRRecordsHaveTheirStoredSizes)
{
    ScopedPlayerSettings p;
    // Size of a record without logos. Taking the difference to it keeps the check independent of
    // the other fields: three logos have to add exactly 48 bytes.
    const size_t base = WriteRecord(*p).size();
    SplashScreenSettings& s = p->GetSplashScreenSettings();
    s.m_SplashScreenLogos.resize(3);
    for (int i = 0; i < 3; ++i)
    {
        s.m_SplashScreenLogos[i].logo.SetInstanceID(-(i + 1));
        // Gives durations of 2, 3 and 4, so the last element read back must hold 4.
        s.m_SplashScreenLogos[i].duration = 2.0f + i;
    }
    const std::vector<uint8_t> bytes = WriteRecord(*p);
    // Three 16-byte elements: a 12-byte reference and a 4-byte duration, nothing more.
    EXPECT_EQ(bytes.size(), base + 3 * 16);
    ScopedPlayerSettings back;
    ReadRecord(bytes, *back);
    ASSERT_EQ(back->GetSplashScreenSettings().m_SplashScreenLogos.size(), 3u);
    EXPECT_EQ(back->GetSplashScreenSettings().m_SplashScreenLogos[2].logo.GetInstanceID(), -3);
    EXPECT_EQ(back->GetSplashScreenSettings().m_SplashScreenLogos[2].duration, 4.0f);

    // The VR record alone: 0 + 8 + 8 + 4 bytes.
    VRSettings vr;
    EXPECT_EQ(WriteOldLayout(vr, "VRSettings").size(), 20u);
    EXPECT_TRUE(s.GetShowSplashScreen());
    EXPECT_EQ(s.GetBackgroundLandscapeAspect(), 1.0f);
    EXPECT_EQ(s.GetBackgroundPortraitAspect(), 1.0f);
    EXPECT_EQ(s.GetOwner(), p.get());
}

namespace
{
// An older layout: fields under their old names and types, others missing.
struct OldPlayerSettings
{
    // The values differ from the defaults of the fields they end up in, 800 against 960 and 500
    // against 600, so a name that is not matched shows up as an unchanged default.
    int32_t defaultWebScreenWidth = 800;
    int32_t defaultWebScreenHeight = 500;
    bool singlePassStereoRendering = true;
    bool enableHWStatistics = false;
    bool overrideIPodMusic = true;
    core::string iPhoneBundleVersion{"0.9"};
    // Holds the one value that PlayerSettings replaces after a transfer, so that the replacement
    // by 1 can be seen.
    int32_t macFullscreenMode = 0;
    // Outside the 0 to 1 range that the consistency check enforces. It must pass through reading
    // unchanged and be limited only later.
    int32_t m_ActiveColorSpace = 5;
    dynamic_array<int32_t> m_StackTraceTypes = dynamic_array<int32_t>(kMemTempAlloc);
    static const char* GetTypeString() { return "PlayerSettings"; }
    // The same function produces both the bytes and the type tree, so the two always describe one
    // layout. The names given here, not the member names, are what the reader matches.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        t.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        t.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
        t.Transfer(enableHWStatistics, "enableHWStatistics");
        t.Transfer(overrideIPodMusic, "Override IPod Music");
        // Two ints and three bools make 11 bytes. The padding to 12 lets the string that follows
        // start on a multiple of four.
        t.Align();
        t.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        t.Transfer(macFullscreenMode, "macFullscreenMode");
        t.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
        t.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    }
};
} // namespace

TEST(PlayerSettings, OldFieldNamesAndRepairsApplyWhenReading)
{
    RegisterBuiltinConversions(); // as the persistent manager does at start-up
    OldPlayerSettings old;
    // Three entries instead of six, so the consistency check has a short list to fill up.
    old.m_StackTraceTypes.push_back(0);
    old.m_StackTraceTypes.push_back(2);
    old.m_StackTraceTypes.push_back(0);
    const std::vector<uint8_t> bytes = WriteOldLayout(old, "PlayerSettings");
    const TypeTree stored = TreeOfOldLayout(old, "PlayerSettings");
    ScopedPlayerSettings p;
    // A marker for a field the old record lacks: reading has to leave it alone, not reset it.
    p->companyName = "kept";
    ReadRecordTolerant(bytes, stored, *p);
    EXPECT_EQ(p->defaultScreenWidthWeb, 800);
    EXPECT_EQ(p->defaultScreenHeightWeb, 500);
    EXPECT_EQ(p->m_StereoRenderingPath, 1); // the old bool converts to path 1
    EXPECT_FALSE(p->submitAnalytics);
    EXPECT_TRUE(p->muteOtherAudioSources);
    EXPECT_EQ(p->bundleVersion, "0.9");
    EXPECT_EQ(p->macFullscreenMode, 1); // 0 is replaced after the transfer
    EXPECT_EQ(p->companyName, "kept");  // not stored: unchanged
    EXPECT_EQ(p->defaultScreenWidth, 1024);

    // The repairs of the consistency check.
    EXPECT_EQ(p->m_StackTraceTypes.size(), 3u);
    EXPECT_EQ(p->m_ActiveColorSpace, 5);
    p->CheckConsistency();
    EXPECT_EQ(p->GetColorSpace(), 1);
    // The three stored modes are kept, and the three added ones get the default of 1.
    const int32_t expected[6] = {0, 2, 0, 1, 1, 1};
    ASSERT_EQ(p->m_StackTraceTypes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p->m_StackTraceTypes[i], expected[i]) << i;

    // The other end of the range: 5 was limited to 1 above, and -3 has to become 0.
    p->m_ActiveColorSpace = -3;
    // The list already has six entries, so this appends two with the value 2. CheckConsistency has
    // to cut those off at the end, which leaves entry 5 at 1.
    p->m_StackTraceTypes.resize(8, 2);
    p->m_StackTraceTypes[0] = 1;
    p->CheckConsistency();
    EXPECT_EQ(p->GetColorSpace(), 0);
    ASSERT_EQ(p->m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(p->m_StackTraceTypes[0], 1);
    EXPECT_EQ(p->m_StackTraceTypes[5], 1);
}

TEST(PlayerSettings, MacFullscreenModeZeroBecomesOneInTheObjectOnly)
{
    ScopedPlayerSettings p;
    p->macFullscreenMode = 0;
    // Writing also changes the object: the 0 goes into the record first, and the field becomes 1
    // afterwards. Code that writes settings can't assume they stay untouched.
    const std::vector<uint8_t> written = WriteRecord(*p);
    EXPECT_EQ(p->macFullscreenMode, 1);
    // The written record still holds the 0: read it back natively and swapped.
    for (bool swapped : {false, true})
    {
        ScopedPlayerSettings back;
        // Neither the stored 0 nor the expected 1, so a reading that skipped the field would leave
        // 7 and fail.
        back->macFullscreenMode = 7;
        ReadRecord(written, *back, swapped);
        EXPECT_EQ(back->macFullscreenMode, 1);
    }
    // Shows from the bytes that the first record holds 0: writing 2 gives a different record, and
    // writing 0 gives the same one.
    ScopedPlayerSettings again;
    again->macFullscreenMode = 2;
    EXPECT_NE(WriteRecord(*again), written);
    again->macFullscreenMode = 0;
    EXPECT_EQ(WriteRecord(*again), written);
}

TEST(PlayerSettings, ResetDefaultsKeepsIdentityAndPresentStackTraceModes)
{
    ScopedPlayerSettings p;
    FillPlayerSettings(*p);
    // Leaves two modes, so the reset has something to keep and something to fill: 0 and 2 stay,
    // and four entries of 1 are added.
    p->m_StackTraceTypes.clear();
    p->m_StackTraceTypes.push_back(0);
    p->m_StackTraceTypes.push_back(2);
    p->ResetDefaults();
    const int32_t expected[6] = {0, 2, 1, 1, 1, 1};
    ASSERT_EQ(p->m_StackTraceTypes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p->m_StackTraceTypes[i], expected[i]) << i;
    // The GUID, company name and cloud project ID survive the reset, while the version, asset
    // list, splash logos and device settings go back to their defaults.
    EXPECT_EQ(p->productGUID.data[0], 0x11223344u);
    EXPECT_EQ(p->companyName, "Company");
    EXPECT_EQ(p->cloudProjectId, "cloud");
    EXPECT_EQ(p->bundleVersion, "1.0");
    EXPECT_TRUE(p->preloadedAssets.empty());
    EXPECT_TRUE(p->GetSplashScreenSettings().m_SplashScreenLogos.empty());
    EXPECT_EQ(p->GetVRSettings().hololens.depthFormat, 1);
    EXPECT_EQ(p->macFullscreenMode, 2);
    for (bool& flag : p->m_SupportedAspectRatios.enabled)
        EXPECT_TRUE(flag);
}

TEST(PlayerSettings, AspectRatiosAreStoredInTheirOwnOrder)
{
    AspectRatios ratios;
    // Clearing all flags first leaves exactly two set, so their positions in the bytes, 2 for
    // 16:10 and 4 for Others, prove the order.
    for (bool& flag : ratios.enabled)
        flag = false;
    ratios.enabled[AspectRatios::kOthers] = true;
    ratios.enabled[AspectRatios::kAspect16by10] = true;
    const std::vector<uint8_t> bytes = WriteOldLayout(ratios, "AspectRatios");
    // "4:3", "5:4", "16:10", "16:9", "Others", then three bytes of padding.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0, 0}));
}

namespace
{
// Two records share the type name "Google" and stand in swapped order, and the other devices are
// absent. Matching by type or position would exchange the depth formats 3 and 4.
struct OldVRSettings
{
    struct OldCardboard
    {
        int32_t depthFormat = 3;
        static const char* GetTypeString() { return "Google"; }
        template <typename TF> void Transfer(TF& t) { t.Transfer(depthFormat, "depthFormat"); }
    };
    VRDaydreamSettings daydream;
    OldCardboard cardboard;
    static const char* GetTypeString() { return "VRSettings"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The two "Google" records in the other order.
        t.Transfer(daydream, "daydream");
        t.Transfer(cardboard, "cardboard");
    }
};
} // namespace

TEST(PlayerSettings, VRDevicesAreMatchedByFieldName)
{
    OldVRSettings old;
    old.daydream.depthFormat = 4;
    old.daydream.useSustainedPerformanceMode = true;
    const std::vector<uint8_t> bytes = WriteOldLayout(old, "VRSettings");
    const TypeTree stored = TreeOfOldLayout(old, "VRSettings");
    VRSettings vr;
    // VRSettings is read on its own here, so the reader is set up by hand over the whole buffer
    // with the root of the stored tree.
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    reader.TransferRoot(vr, "VRSettings");
    EXPECT_EQ(vr.cardboard.depthFormat, 3);
    EXPECT_FALSE(vr.cardboard.enableTransitionView); // not stored: the reset value stays
    EXPECT_EQ(vr.daydream.depthFormat, 4);
    EXPECT_TRUE(vr.daydream.useSustainedPerformanceMode);
    // The old layout has no hololens record, so its default of 1 must remain.
    EXPECT_EQ(vr.hololens.depthFormat, 1);
}

TEST(PlayerSettings, AutorotationAnswersOnlyTheFourOrientations)
{
    ScopedPlayerSettings p;
    // Clears a single orientation, so the expected table ties index 1 to portrait upside down.
    p->allowedAutorotateToPortraitUpsideDown = false;
    const bool expected[4] = {true, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p->GetAutorotationAllowed(i), expected[i]) << i;
    // Covers the first index past the end, one below zero and one far outside. Each has to answer
    // false and report an error.
    for (int bad : {4, -1, 1000})
    {
        // Created anew for each index, so a message from the previous one cannot satisfy the
        // checks.
        ConsoleCapture capture;
        EXPECT_FALSE(p->GetAutorotationAllowed(bad));
        EXPECT_TRUE(capture.Contains("orientation out of range")) << capture.Text();
        // Ties the test to the line number in the message: if the reported number changes, this
        // text has to change with it.
        EXPECT_TRUE(capture.Contains("Line: 337")) << capture.Text();
    }
}

TEST(PlayerSettings, ForceGfxJobsOverridesTheGraphicsJobFields)
{
    struct Case
    {
        const char* value;
        bool jobs;
        int32_t mode;
    };
    // Only "off" turns the jobs off, and only "native" moves the mode from 1 to 0. An empty, null
    // or differently cased value still turns the jobs on and leaves the mode at 1.
    const Case cases[] = {{"native", true, 0}, {"legacy", true, 1}, {"off", false, 1},
                          {"", true, 1},       {nullptr, true, 1},  {"LEGACY", true, 1}};
    for (const Case& c : cases)
    {
        ScopedPlayerSettings p;
        // Starts from the opposite of the expected result, so a call that changes nothing fails in
        // every case.
        p->graphicsJobs = !c.jobs;
        p->graphicsJobMode = 1;
        p->ApplyForceGfxJobsOption(c.value);
        EXPECT_EQ(p->graphicsJobs, c.jobs) << (c.value ? c.value : "(null)");
        EXPECT_EQ(p->graphicsJobMode, c.mode) << (c.value ? c.value : "(null)");
    }
}

TEST(PlayerSettings, ForceGfxJobsIsReadFromTheCommandLine)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool jobs;
    };
    const Case cases[] = {
        {{"-force-gfx-jobs", "off"}, false},
        {{"-force-gfx-jobs", "OFF"}, true},           // the value is compared with its letter case
        {{"-force-gfx-jobs", "-force-gfx-mt"}, true}, // another switch: an empty value
        {{"-force-gfx-mt"}, false},                   // no switch: the settings stay
    };
    for (const Case& c : cases)
    {
        ScopedPlayerSettings p;
        // Has to be in place before ApplyForceGfxJobsCommandLine is called, and it lasts for one
        // iteration only.
        ScopedCommandLine line(c.arguments);
        p->graphicsJobs = false;
        p->ApplyForceGfxJobsCommandLine();
        EXPECT_EQ(c.jobs, p->graphicsJobs) << c.arguments[0] << " " << c.arguments.back();
    }
}

namespace
{
// Shared between a test and the hooks: the test sets deviceCreated, and TestSetCursor fills in the
// rest.
struct CursorCall
{
    int calls = 0;
    Object* texture = nullptr;
    Vector2f hotspot;
    bool deviceCreated = false;
};
// Global because the hooks are plain function pointers and have nowhere to carry a state of their
// own.
CursorCall g_CursorCall;
bool TestDeviceCreated()
{
    return g_CursorCall.deviceCreated;
}
void TestSetCursor(Object* texture, const Vector2f& hotspot)
{
    ++g_CursorCall.calls;
    g_CursorCall.texture = texture;
    g_CursorCall.hotspot = hotspot;
}
// Installed by address, so it needs static storage: it must outlive any use of the hooks.
const PlayerSettingsCursorHooks kTestCursorHooks = {&TestDeviceCreated, &TestSetCursor};

class ScopedCursorHooks : ScopedGlobal<const PlayerSettingsCursorHooks*>
{
  public:
    ScopedCursorHooks() : ScopedGlobal(&SetPlayerSettingsCursorHooks, &kTestCursorHooks, nullptr)
    {
        // Clears counts and flags from an earlier test, so each user of the hooks starts at zero
        // calls and without a device.
        g_CursorCall = CursorCall();
    }
};

// Puts the six stack-trace settings back.
class ScopedStackTraceModes
{
  public:
    // Saves the modes at construction, so the object must be declared before the first call that
    // changes them. The destructor writes them back even when an ASSERT leaves the test early.
    ScopedStackTraceModes()
    {
        for (int i = 0; i < 6; ++i)
            m_Saved[i] = GetStackTraceLogType(i);
    }
    ~ScopedStackTraceModes()
    {
        for (int i = 0; i < 6; ++i)
            SetStackTraceLogType(i, m_Saved[i]);
    }

  private:
    int m_Saved[6];
};

class ScopedManagerSlot : ScopedGlobal<Object*>
{
  public:
    explicit ScopedManagerSlot(Object* manager)
        : ScopedGlobal(&SetPlayerSettingsSlot, manager, GetManagerByIndexUnchecked(kPlayerSettings))
    {
    }

  private:
    // Fixes the index, which turns the two-argument SetManagerByIndex into the one-argument setter
    // that ScopedGlobal is given.
    static void SetPlayerSettingsSlot(Object* manager) { SetManagerByIndex(kPlayerSettings, manager); }
};
} // namespace

TEST(PlayerSettings, AfterLoadAppliesStackTraceModes)
{
    ScopedStackTraceModes modes;
    ScopedCursorHooks hooks;
    ScopedPlayerSettings p;
    const int32_t wanted[6] = {0, 2, 1, 0, 2, 0};
    for (int i = 0; i < 6; ++i)
        p->m_StackTraceTypes[i] = wanted[i];
    // With a device reported, the missing cursor call checked below must come from the empty
    // cursor reference and not from a missing device.
    g_CursorCall.deviceCreated = true;
    p->OnAfterLoad(1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), wanted[i]) << i;
    EXPECT_EQ(g_CursorCall.calls, 0); // no cursor texture
    // A list shorter than six (no consistency check yet) is never read past.
    p->m_StackTraceTypes.resize(2);
    p->OnAfterLoad(1);
}

TEST(PlayerSettings, TheCommandLineStackTraceModeWinsOverTheData)
{
    ScopedStackTraceModes modes;
    ScopedPlayerSettings p;
    for (int i = 0; i < 6; ++i)
        p->m_StackTraceTypes[i] = 2;
    // The data asks for 2 in all six entries and the switch for "None", which has to read back as
    // 0 in each.
    const ScopedCommandLine commandLine({"-stackTraceLogType", "None"});
    p->OnAfterLoad(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), 0) << i;
}

namespace
{
// Stands for a texture: registered under Texture2D in a forked child only (a registration cannot
// be undone, and the engine's texture class is not built yet).
class CursorTextureStandIn : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(CursorTextureStandIn, NamedObject)
  public:
    explicit CursorTextureStandIn(MemLabel label) : NamedObject(label) {}
};

// Changes the class registry, the hooks and the manager slot and restores none of them, so it may
// run only in a process that ends afterwards.
void CheckCursorApplicationInChild()
{
    RegisterNativeClass({&TypeContainer<CursorTextureStandIn>::rtti, TypeOf<Texture2D>(), "CursorTextureStandIn", "",
                         990101, sizeof(CursorTextureStandIn), &ProduceObjectOfClass<CursorTextureStandIn>, false,
                         false, nullptr, nullptr, nullptr});
    // Runs after the registration and before the first object is produced, so the new class has
    // its index by then.
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    SetPlayerSettingsCursorHooks(&kTestCursorHooks);
    g_CursorCall = CursorCall();
    PlayerSettings* p = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    Object* texture = Object::Produce(TypeOf<CursorTextureStandIn>(), 0, kMemBaseObject, kCreateObjectDefault);
    p->defaultCursor = PPtr<Texture2D>(texture->GetInstanceID());
    p->cursorHotspot = Vector2f(4.0f, 5.0f);

    // Only the load modes with a device apply it.
    p->OnAfterLoad(1);
    CHILD_CHECK(g_CursorCall.calls == 0);
    g_CursorCall.deviceCreated = true;
    // Mode 0 applies no cursor even with a device, while mode 2 below does. The count is never
    // reset in between, so each check includes the calls before it.
    p->OnAfterLoad(0);
    CHILD_CHECK(g_CursorCall.calls == 0);
    p->OnAfterLoad(2);
    CHILD_CHECK(g_CursorCall.calls == 1 && g_CursorCall.texture == texture && g_CursorCall.hotspot.x == 4.0f);

    // The graphics-init callback applies it once the settings are the manager.
    PlayerSettings::ApplyDefaultCursor();
    // The settings are not in the manager slot yet, so the static call finds nothing to apply and
    // the count stays at 1.
    CHILD_CHECK(g_CursorCall.calls == 1);
    SetManagerByIndex(kPlayerSettings, p);
    PlayerSettings::ApplyDefaultCursor();
    CHILD_CHECK(g_CursorCall.calls == 2);
    // Another class, or a missing object, changes nothing.
    Object* other = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    p->defaultCursor = PPtr<Texture2D>(other->GetInstanceID());
    PlayerSettings::ApplyDefaultCursor();
    p->defaultCursor = PPtr<Texture2D>(0);
    PlayerSettings::ApplyDefaultCursor();
    // One check covers both calls above: neither the TestAsset nor the null reference may raise
    // the count from 2.
    CHILD_CHECK(g_CursorCall.calls == 2);
}
} // namespace

TEST(PlayerSettings, DefaultCursorIsAppliedThroughTheHooks)
{
    // The exit code of 0 is reached only when the function returns. Using _exit ends the child
    // without running exit handlers or static destructors inherited from the test program.
    EXPECT_EXIT(
        {
            CheckCursorApplicationInChild();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlayerSettings, SettingsAreTheColorSpaceSource)
{
    ScopedPlayerSettings p;
    p->m_ActiveColorSpace = 1;
    // The object exists but is not the manager yet, so the lookup gives null and the colour space
    // is -1. An earlier test that left a manager in the slot would break this.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    // Declared after the settings, so it is destroyed first and the slot is put back before the
    // object goes away.
    ScopedManagerSlot slot(p.get());
    EXPECT_EQ(GetPlayerSettings(), p.get());
    EXPECT_EQ(GetActiveColorSpace(), 1);
}

TEST(PlayerSettings, RemapperVisitsReferencesInRecordOrder)
{
    ScopedPlayerSettings p;
    FillPlayerSettings(*p);
    RecordingRemapper functor;
    PPtrRemapper remapper(functor, 0, true);
    p->TransferPPtrRemapper(remapper);
    // Cursor, the splash logos and three textures, the tracking-loss screen, preloaded assets.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{-42, -7, 0, 0, -8, 0, -9, -100, -101}));
    EXPECT_EQ(p->defaultCursor.GetInstanceID(), -1042);
    EXPECT_EQ(p->preloadedAssets[1].GetInstanceID(), -1101);
}
