// Device and quality profiles: detection and the native aspect, profile matching from the stored
// file, the built-in list when the file is missing or unreadable, preferences over profiles, applying
// once, the hostile-file table (each refused with one error, the detected values kept), the download
// started once whose empty answer changes nothing, no device identifier in the log, and the developer
// page with its info lines.
#include "Game/Core/SignedDownload.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

namespace GameTest
{
// Counts the draws it hears of, from any thread's subscription.
#define GAME_TEST_DRAW_LISTENER_FIELDS(F) F(public, qv::Ref<Game::DebugMenuPage>, lastPage, )
class DeviceDrawListener final : public System::Object
{
    QV_CLASS(DeviceDrawListener, System::Object)
    QV_FIELDS(DeviceDrawListener, GAME_TEST_DRAW_LISTENER_FIELDS)
  public:
    // Draws run on the main thread only: the page needs no lock.
    void Heard(qv::Ref<Game::DebugMenuPage> page)
    {
        lastPage = page;
        s_Heard.fetch_add(1);
    }
    static inline std::atomic<int> s_Heard{0};
};
#undef GAME_TEST_DRAW_LISTENER_FIELDS

namespace
{
using Game::DeviceProfile;
using Game::DeviceProfileDatabase;
using Game::DeviceQualitySettings;
using Game::DeviceSettings;
namespace icall = TarvoEngine::icall;

struct FakeDevice
{
    int32_t width = 1024;
    int32_t height = 768;
    float dpi = 132.0f;
    std::string model = "TabletX";
    std::string gpu = "GPU One";
    std::string vendor = "Vendor One";
    std::string name = "Test Device";
    bool depthTextures = true;
    int32_t lastLod = -1;
    std::vector<std::array<int32_t, 3>> resolutions; // width, height, refresh rate
};
FakeDevice& Device()
{
    static FakeDevice d;
    return d;
}
constexpr const char* kUniqueId = "UNIQUE-ID-4f2a9c";

int32_t StubWidth()
{
    return Device().width;
}
int32_t StubHeight()
{
    return Device().height;
}
float StubDpi()
{
    return Device().dpi;
}
qv::Ref<System::String> StubModel()
{
    return System::String::FromUtf8(Device().model);
}
qv::Ref<System::String> StubGpu()
{
    return System::String::FromUtf8(Device().gpu);
}
qv::Ref<System::String> StubVendor()
{
    return System::String::FromUtf8(Device().vendor);
}
qv::Ref<System::String> StubName()
{
    return System::String::FromUtf8(Device().name);
}
qv::Ref<System::String> StubUniqueId()
{
    return System::String::FromUtf8(kUniqueId);
}
bool StubSupports(TarvoEngine::RenderTextureFormat)
{
    return Device().depthTextures;
}
void StubSetLod(int32_t lod)
{
    Device().lastLod = lod;
}
int32_t StubGetLod()
{
    return Device().lastLod;
}
void StubSetResolution(int32_t w, int32_t h, bool, int32_t rate)
{
    Device().resolutions.push_back({w, h, rate});
}

struct DeviceScopes
{
    ScopedInternalCall<decltype(icall::Screen_get_width)> width{icall::Screen_get_width, &StubWidth};
    ScopedInternalCall<decltype(icall::Screen_get_height)> height{icall::Screen_get_height, &StubHeight};
    ScopedInternalCall<decltype(icall::Screen_get_dpi)> dpi{icall::Screen_get_dpi, &StubDpi};
    ScopedInternalCall<decltype(icall::SystemInfo_get_deviceModel)> model{icall::SystemInfo_get_deviceModel,
                                                                          &StubModel};
    ScopedInternalCall<decltype(icall::SystemInfo_get_graphicsDeviceName)> gpu{icall::SystemInfo_get_graphicsDeviceName,
                                                                               &StubGpu};
    ScopedInternalCall<decltype(icall::SystemInfo_get_graphicsDeviceVendor)> vendor{
        icall::SystemInfo_get_graphicsDeviceVendor, &StubVendor};
    ScopedInternalCall<decltype(icall::SystemInfo_get_deviceName)> name{icall::SystemInfo_get_deviceName, &StubName};
    ScopedInternalCall<decltype(icall::SystemInfo_get_deviceUniqueIdentifier)> unique{
        icall::SystemInfo_get_deviceUniqueIdentifier, &StubUniqueId};
    ScopedInternalCall<decltype(icall::SystemInfo_SupportsRenderTextureFormat)> supports{
        icall::SystemInfo_SupportsRenderTextureFormat, &StubSupports};
    ScopedInternalCall<decltype(icall::Shader_set_globalMaximumLOD)> lod{icall::Shader_set_globalMaximumLOD,
                                                                         &StubSetLod};
    ScopedInternalCall<decltype(icall::Shader_get_globalMaximumLOD)> lodRead{icall::Shader_get_globalMaximumLOD,
                                                                             &StubGetLod};
    ScopedInternalCall<decltype(icall::Screen_SetResolution)> resolution{icall::Screen_SetResolution,
                                                                         &StubSetResolution};
};

// One profile of the list: which fields it overrides and the values.
struct ProfileRow
{
    std::string model, gpu, vendor;
    int32_t width = 800, height = 600, lod = 300;
    bool withSettings = true;
};

class DeviceSettingsTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Device() = FakeDevice{};
        m_Scopes.emplace();
        DeviceSettings::ForgetRun();
    }
    void TearDown() override
    {
        DeviceSettings::ForgetRun();
        m_Scopes.reset();
        UiFixture::TearDown();
    }
    std::string ProfilePath() const
    {
        return DataFolder() + "/" + Game::GraphRuntimeLiterals::DeviceProfileFile()->ToUtf8();
    }
    void WriteProfileFile(const std::string& text) const { std::ofstream(ProfilePath(), std::ios::binary) << text; }
    static std::string Document(const std::vector<ProfileRow>& rows)
    {
        qv::Ref<Game::DeviceProfileList> list = qv::New<Game::DeviceProfileList>();
        for (const ProfileRow& row : rows)
        {
            qv::Ref<DeviceProfile> p = qv::New<DeviceProfile>();
            p->Model = System::String::FromUtf8(row.model);
            p->GraphicsDeviceName = System::String::FromUtf8(row.gpu);
            p->GraphicsDeviceVendor = System::String::FromUtf8(row.vendor);
            p->OverrideShaderLod = true;
            p->OverrideResolution = true;
            if (row.withSettings)
            {
                p->Settings = qv::New<DeviceQualitySettings>();
                p->Settings->Width = row.width;
                p->Settings->Height = row.height;
                p->Settings->ShaderLod = row.lod;
                p->Settings->HighFrameRate = true;
            }
            list->Add(p);
        }
        std::string text;
        std::string error;
        EXPECT_TRUE(DeviceProfileDatabase::Format(list, text, error)) << error;
        return text;
    }
    // Error lines, the empty download's own left out (every first Initialise of a run starts one).
    static size_t Errors()
    {
        const std::string download = Game::GraphRuntimeLiterals::DeviceProfileNoDownload()->ToUtf8();
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [&](const std::string& l)
                                    { return !l.empty() && l[0] == '0' && l.find(download) == l.npos; }));
    }
    // A finished request whose body is `text` (a file URL: the download's own path is https only).
    qv::Ref<TarvoEngine::WWW> FinishedRequest(const std::string& text)
    {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("tarvo-profiles-" + std::to_string(getpid()) + ".xml");
        std::ofstream(file, std::ios::binary) << text;
        qv::Ref<TarvoEngine::WWW> request = qv::New<TarvoEngine::WWW>(Text(("file://" + file.string()).c_str()));
        for (int i = 0; i < 5000 && !request->get_isDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::filesystem::remove(file);
        return request;
    }
    static bool LoggedEmptyDownload()
    {
        const std::string download = Game::GraphRuntimeLiterals::DeviceProfileNoDownload()->ToUtf8();
        return std::any_of(LogLines().begin(), LogLines().end(),
                           [&](const std::string& l) { return l[0] == '0' && l.find(download) != l.npos; });
    }

  private:
    std::optional<DeviceScopes> m_Scopes;
};

TEST_F(DeviceSettingsTest, TheNativeAspectIsFixedByTheFirstDetection)
{
    EXPECT_EQ(DeviceSettings::get_NativeAspect(), -1.0f);
    DeviceSettings::Detect();
    EXPECT_FLOAT_EQ(DeviceSettings::get_NativeAspect(), 0.75f);
    EXPECT_EQ(DeviceSettings::get_NativeWidth(), 1024);
    qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
    EXPECT_EQ(s->ShaderLod, 600);
    EXPECT_EQ(s->Width, 1024);
    EXPECT_EQ(s->Height, 768);
    EXPECT_TRUE(s->DepthOfField);
    EXPECT_TRUE(s->PreferenceFlagA);
    EXPECT_FALSE(s->PreferenceFlagB);
    EXPECT_FALSE(s->SmallScreen) << "9.7 inches";
    Device().width = 640;
    Device().height = 640;
    DeviceSettings::Reset();
    EXPECT_FLOAT_EQ(DeviceSettings::get_NativeAspect(), 0.75f) << "later sizes do not alter it";
    EXPECT_EQ(DeviceSettings::get_NativeWidth(), 1024);

    // A screen without a width has no aspect of its own; a phone-sized one is small.
    DeviceSettings::ForgetRun();
    Device().width = 0;
    Device().height = 0;
    DeviceSettings::Detect();
    EXPECT_FLOAT_EQ(DeviceSettings::get_NativeAspect(), 0.75f);
    DeviceSettings::ForgetRun();
    Device() = FakeDevice{};
    Device().width = 640;
    Device().height = 1136;
    Device().dpi = 326.0f;
    Device().depthTextures = false;
    qv::Ref<DeviceQualitySettings> phone = DeviceSettings::get_Instance();
    EXPECT_TRUE(phone->SmallScreen);
    EXPECT_FALSE(phone->DepthOfField);

    // The model rules: the large tablet with its graphics device gets 1368 x 1026; the tall phone
    // counts as 5.8 inches whatever its dpi.
    struct Rule
    {
        const char* model;
        const char* gpu;
        int32_t width;
        bool small;
    } rules[] = {{"TabletL 3", "Tile GPU 554", 1368, false},
                 {"TabletL 3", "Other GPU", 1024, false},
                 {"PhoneT 2", "GPU One", 1024, true}};
    for (const Rule& r : rules)
    {
        DeviceSettings::ForgetRun();
        Device() = FakeDevice{};
        Device().model = r.model;
        Device().gpu = r.gpu;
        qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
        EXPECT_EQ(s->Width, r.width) << r.model << " " << r.gpu;
        EXPECT_EQ(s->SmallScreen, r.small) << r.model;
    }
}

TEST_F(DeviceSettingsTest, TheLastFullMatchElseTheFirstModelMatchApplies)
{
    struct Case
    {
        const char* what;
        std::vector<ProfileRow> profiles;
        int32_t width;
    } cases[] = {
        {"model only, then full", {{"TabletX", "Other", "Other", 801}, {"TabletX", "GPU One", "Vendor One", 802}}, 802},
        {"two full matches",
         {{"TabletX", "GPU One", "Vendor One", 803}, {"TabletX", "GPU One", "Vendor One", 804}},
         804},
        {"full, then model only", {{"TabletX", "GPU One", "Vendor One", 805}, {"TabletX", "Other", "Other", 806}}, 805},
        {"two model matches", {{"TabletX", "A", "A", 807}, {"TabletX", "B", "B", 808}}, 807},
        {"other models", {{"PhoneY", "GPU One", "Vendor One", 809}}, 1024},
        {"empty list", {}, 1024},
    };
    for (const Case& c : cases)
    {
        DeviceSettings::ForgetRun();
        WriteProfileFile(Document(c.profiles));
        qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
        EXPECT_EQ(s->Width, c.width) << c.what;
        EXPECT_EQ(s->ShaderLod, c.width == 1024 ? 600 : 300) << c.what;
        EXPECT_EQ(s->HighFrameRate, c.width != 1024) << c.what << ": always copied from the match";
    }
}

// The resource manager in its slot, for the built-in profile list.
class DeviceProfileResourceTest : public DeviceSettingsTest
{
  protected:
    void SetUp() override
    {
        DeviceSettingsTest::SetUp();
        m_ResourceScope.emplace();
        m_Manager = m_ResourceScope->Manager();
    }
    void TearDown() override
    {
        m_ResourceScope.reset();
        DeviceSettingsTest::TearDown();
    }
    // The built-in list under the game's resource name (stored lower-case, as the build stores keys).
    void SetResource(const std::string& text)
    {
        m_Manager->GetContainer().clear();
        const std::string name = Game::GraphRuntimeLiterals::DeviceProfileResource()->ToUtf8();
        qv::Ref<TarvoEngine::TextAsset> asset = Asset(name.c_str(), text);
        m_Manager->GetContainer().insert(
            std::make_pair(ToLower(core::string(name.c_str())), PPtr<Object>(asset->GetInstanceID())));
    }
    ResourceManager* m_Manager = nullptr;
    std::optional<GameTest::ScopedResourceManager> m_ResourceScope;
};

TEST_F(DeviceProfileResourceTest, AMissingOrUnreadableFileFallsBackToTheBuiltInList)
{
    const std::string builtin = Document({{"TabletX", "GPU One", "Vendor One", 810, 600, 400}});
    const std::string stored = Document({{"TabletX", "GPU One", "Vendor One", 820, 600, 400}});
    enum class File
    {
        None,
        Malformed,
        Folder,
        Readable
    };
    struct Case
    {
        const char* what;
        File file;
        std::optional<std::string> resource;
        int32_t width;
        size_t errors;
    } cases[] = {
        {"no file", File::None, builtin, 810, 0},
        {"a malformed file", File::Malformed, builtin, 810, 1},
        {"a folder in the file's place", File::Folder, builtin, 810, 0},
        {"a readable file", File::Readable, builtin, 820, 0},
        {"no file and no resource", File::None, std::nullopt, 1024, 0},
        {"no file and a malformed resource", File::None, std::string("<DeviceProfiles><Device"), 1024, 1},
    };
    for (const Case& c : cases)
    {
        DeviceSettings::ForgetRun();
        std::filesystem::remove_all(ProfilePath());
        if (c.file == File::Malformed)
            WriteProfileFile("<DeviceProfiles><DeviceProfile>");
        else if (c.file == File::Folder)
            std::filesystem::create_directory(ProfilePath());
        else if (c.file == File::Readable)
            WriteProfileFile(stored);
        m_Manager->GetContainer().clear();
        if (c.resource)
            SetResource(*c.resource);
        LogLines().clear();
        qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
        EXPECT_EQ(s->Width, c.width) << c.what;
        EXPECT_EQ(s->ShaderLod, c.width == 1024 ? 600 : 400) << c.what;
        EXPECT_EQ(Errors(), c.errors) << c.what;
        EXPECT_EQ(DeviceSettings::get_Database()->Profiles->get_Count(), c.width == 1024 ? 0 : 1) << c.what;
        const bool readResource =
            std::any_of(LogLines().begin(), LogLines().end(),
                        [](const std::string& l) { return l.find("loading the built-in profiles") != l.npos; });
        EXPECT_EQ(readResource, c.file != File::Readable) << c.what;
    }
    std::filesystem::remove_all(ProfilePath());
}

TEST_F(DeviceSettingsTest, PreferencesOverrideTheFlagsAndMinusOneKeepsThem)
{
    namespace L = Game::GraphRuntimeLiterals;
    EXPECT_TRUE(DeviceSettings::get_Instance()->PreferenceFlagA);
    DeviceSettings::SetPreferenceFlagA(false);
    DeviceSettings::SetPreferenceFlagB(true);
    EXPECT_EQ(TarvoEngine::PlayerPrefs::GetInt(L::DevicePreferenceKeyA(), 7), 0);
    DeviceSettings::ForgetRun();
    qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
    EXPECT_FALSE(s->PreferenceFlagA);
    EXPECT_TRUE(s->PreferenceFlagB);

    TarvoEngine::PlayerPrefs::SetInt(L::DevicePreferenceKeyA(), -1);
    TarvoEngine::PlayerPrefs::SetInt(L::DevicePreferenceKeyB(), -1);
    DeviceSettings::ForgetRun();
    s = DeviceSettings::get_Instance();
    EXPECT_TRUE(s->PreferenceFlagA) << "-1 keeps the detected flag";
    EXPECT_FALSE(s->PreferenceFlagB);

    DeviceSettings::SetPreferenceFlagA(false);
    s = DeviceSettings::Reset();
    EXPECT_FALSE(TarvoEngine::PlayerPrefs::HasKey(L::DevicePreferenceKeyA()));
    EXPECT_TRUE(s->PreferenceFlagA) << "reset detects again without the preference";
}

TEST_F(DeviceSettingsTest, ApplyTwiceAppliesOnceAndReapplyAgain)
{
    WriteProfileFile(Document({{"TabletX", "GPU One", "Vendor One", 2048, 1536, 400}}));
    DeviceSettings::Apply();
    DeviceSettings::Apply();
    ASSERT_EQ(Device().resolutions.size(), 1u);
    EXPECT_EQ(Device().resolutions[0], (std::array<int32_t, 3>{1024, 768, 60})) << "capped at the native width";
    EXPECT_EQ(Device().lastLod, 400);
    EXPECT_EQ(TarvoEngine::Application::get_targetFrameRate(), 60);
    EXPECT_TRUE(DeviceSettings::get_Applied());
    DeviceSettings::Reapply();
    EXPECT_EQ(Device().resolutions.size(), 2u);

    // The uncapped reference device takes the profile's width as it is.
    DeviceSettings::ForgetRun();
    Device().name = Game::GraphRuntimeLiterals::DeviceUncappedName()->ToUtf8();
    DeviceSettings::Apply();
    ASSERT_EQ(Device().resolutions.size(), 3u);
    EXPECT_EQ(Device().resolutions[2], (std::array<int32_t, 3>{2048, 1536, 60}));
}

TEST_F(DeviceSettingsTest, HostileProfileFilesAreRefusedWithOneErrorAndTheDetectedValuesKept)
{
    auto profile = [](const std::string& inner)
    {
        return "<DeviceProfile><Model>TabletX</Model><GraphicsDeviceName>GPU One</GraphicsDeviceName>"
               "<GraphicsDeviceVendor>Vendor One</GraphicsDeviceVendor><OverrideShaderLod>true</OverrideShaderLod>"
               "<OverrideResolution>true</OverrideResolution>" +
               inner + "</DeviceProfile>";
    };
    std::string many = "<DeviceProfiles>";
    for (int i = 0; i < 513; ++i)
        many += "<DeviceProfile><Model>M" + std::to_string(i) + "</Model></DeviceProfile>";
    many += "</DeviceProfiles>";
    std::string big = "<DeviceProfiles>" + profile("<Settings><Width>900</Width></Settings>");
    big += "<!--" + std::string(300 * 1024, 'x') + "-->" + "</DeviceProfiles>";
    const std::string deep =
        "<DeviceProfiles>" + profile("<Settings><Width><Extra>1</Extra></Width></Settings>") + "</DeviceProfiles>";
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"300 KB file", big},
        {"depth 5", deep},
        {"513 profiles", many},
        {"not XML", "<DeviceProfiles><DeviceProfile>"},
        {"Width 0", Document({{"TabletX", "GPU One", "Vendor One", 0, 600, 300}})},
        {"Width 9000", Document({{"TabletX", "GPU One", "Vendor One", 9000, 600, 300}})},
        {"ShaderLod 50", Document({{"TabletX", "GPU One", "Vendor One", 800, 600, 50}})},
        {"no settings", Document({{"TabletX", "GPU One", "Vendor One", 800, 600, 300, false}})},
    };
    for (const Case& c : cases)
    {
        DeviceSettings::ForgetRun();
        WriteProfileFile(c.text);
        LogLines().clear();
        qv::Ref<DeviceQualitySettings> s = DeviceSettings::get_Instance();
        EXPECT_EQ(Errors(), 1u) << c.what;
        EXPECT_EQ(s->Width, 1024) << c.what;
        EXPECT_EQ(s->Height, 768) << c.what;
        EXPECT_EQ(s->ShaderLod, 600) << c.what;
        // A refused profile (not a refused document) is named by its model.
        if (c.text.find("<Model>TabletX") != std::string::npos && c.text.size() < 4096 &&
            c.what != std::string("depth 5"))
        {
            EXPECT_TRUE(std::any_of(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l[0] == '0' && l.find("TabletX") != l.npos; }))
                << c.what << ": the error names the model";
        }
    }
    // Unknown elements are skipped.
    DeviceSettings::ForgetRun();
    WriteProfileFile("<DeviceProfiles><Unknown/>" +
                     profile("<Colour>red</Colour><Settings><Width>900</Width>"
                             "<Height>700</Height><ShaderLod>500</ShaderLod></Settings>") +
                     "</DeviceProfiles>");
    EXPECT_EQ(DeviceSettings::get_Instance()->Width, 900);
}

TEST_F(DeviceSettingsTest, TheDownloadStartsOnceAndItsEmptyAnswerChangesNothing)
{
    const std::string document = Document({{"TabletX", "GPU One", "Vendor One", 900, 700, 500}});
    WriteProfileFile(document);
    const int32_t before = Game::SignedDownload::get_RequestCount();
    LogLines().clear();
    DeviceSettings::get_Instance();
    DeviceSettings::Reapply();
    DeviceSettings::Reset();
    DeviceSettings::Apply();
    EXPECT_EQ(Game::SignedDownload::get_RequestCount(), before + 1);
    EXPECT_TRUE(DeviceSettings::get_DownloadStarted());
    EXPECT_EQ(DeviceSettings::get_Instance()->Width, 900);
    ASSERT_EQ(DeviceSettings::get_Database()->Profiles->get_Count(), 1);
    std::ifstream in(ProfilePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), document) << "the file is kept";
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find(kUniqueId), std::string::npos) << line;
    EXPECT_EQ(Errors(), 0u);
    EXPECT_TRUE(LoggedEmptyDownload());

    // A downloaded list replaces the list and the file; a malformed one leaves both.
    qv::Ref<DeviceProfileDatabase> db = DeviceSettings::get_Database();
    const std::string fresh = Document({{"TabletX", "GPU One", "Vendor One", 640, 480, 200}});
    for (const std::string& text : {std::string("<DeviceProfiles>"), fresh})
    {
        qv::Ref<TarvoEngine::WWW> request = FinishedRequest(text);
        db->OnDownloaded(request);
        request->Dispose();
        EXPECT_EQ(db->Profiles->get_Item(0)->Settings->Width, text == fresh ? 640 : 900);
    }
    EXPECT_EQ(db->Profiles->get_Item(0)->Settings->Width, 640);
    std::ifstream again(ProfilePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), fresh);
}

TEST_F(DeviceSettingsTest, OnlyHttpsAddressesAreRequested)
{
    int calls = 0;
    qv::Ref<Game::SignedDownloadCallback> done = qv::MakeDelegateFromLambda<Game::SignedDownloadCallback>(
        [&calls](qv::Ref<TarvoEngine::WWW> d)
        {
            EXPECT_TRUE(d.IsNull());
            ++calls;
        });
    LogLines().clear();
    Game::SignedDownload::Start(System::String::FromUtf8("http://profiles.example/list.xml"),
                                System::String::FromUtf8("https://profiles.example/list.sig"), done);
    EXPECT_EQ(Errors(), 1u);
    Game::SignedDownload::Start(System::String::FromUtf8("https://profiles.example/list.xml"),
                                System::String::FromUtf8("http://profiles.example/list.sig"), done);
    EXPECT_EQ(Errors(), 2u);
    // No key ships with the test world: refused before any request, without an error.
    Game::SignedDownload::Start(System::String::FromUtf8("https://profiles.example/list.xml"),
                                System::String::FromUtf8("https://profiles.example/list.sig"), done);
    EXPECT_EQ(Errors(), 2u);
    EXPECT_EQ(calls, 3) << "called back once a request";
}

TEST_F(DeviceSettingsTest, SavedProfilesRoundTripSortedAndTheNarrowActionStopsAt320)
{
    qv::Ref<DeviceProfileDatabase> db = qv::New<DeviceProfileDatabase>();
    qv::Ref<DeviceQualitySettings> settings = DeviceSettings::get_Instance();
    settings->Width = 1000;
    db->SaveProfile(settings, nullptr);
    db->SaveProfile(settings, nullptr);
    ASSERT_EQ(db->Profiles->get_Count(), 1) << "this device's entry is reused";
    qv::Ref<DeviceProfile> other = qv::New<DeviceProfile>();
    other->Model = System::String::FromUtf8("Alpha");
    db->Profiles->Add(other);
    db->Sort();
    EXPECT_EQ(db->Profiles->get_Item(0)->Model->ToUtf8(), "Alpha");
    db->SaveProfile(nullptr, nullptr);
    qv::Ref<DeviceProfileDatabase> read = qv::New<DeviceProfileDatabase>();
    ASSERT_TRUE(read->LoadFromFile(nullptr));
    ASSERT_EQ(read->Profiles->get_Count(), 2);
    EXPECT_EQ(read->Profiles->get_Item(1)->Settings->Width, 1000);
    EXPECT_EQ(DeviceProfileDatabase::Compare(read->Profiles->get_Item(0), read->Profiles->get_Item(1)), -1);

    Device().width = 340;
    DeviceSettings::OnNarrow(nullptr);
    ASSERT_FALSE(Device().resolutions.empty());
    EXPECT_EQ(Device().resolutions.back()[0], 320);
    EXPECT_EQ(Device().resolutions.back()[1], 240);
}

TEST_F(DeviceSettingsTest, TheDeveloperPageIsAddedOnceAndItsItemsAnswerNone)
{
    DeviceSettings::AddDebugPage();
    EXPECT_EQ(DeviceSettings::get_NativeAspect(), -1.0f) << "no menu: nothing happens";
    Game::DebugMenu::Create(Make("Menu"));
    DeviceSettings::AddDebugPage();
    EXPECT_FLOAT_EQ(DeviceSettings::get_NativeAspect(), 0.75f) << "the page fixes the native aspect";
    qv::Ref<Game::DebugMenuPage> page =
        Game::DebugMenu::get_Instance()->FindPage(Game::GraphRuntimeLiterals::DeviceMenuPage());
    ASSERT_FALSE(page.IsNull());
    ASSERT_EQ(page->get_Entries()->get_Count(), DeviceSettings::kItemCount);
    LogLines().clear();
    DeviceSettings::AddDebugPage();
    EXPECT_EQ(page->get_Entries()->get_Count(), DeviceSettings::kItemCount);
    EXPECT_EQ(Errors(), 0u) << "a second call finds the page and adds nothing";
    auto press = [&](int32_t i) { return qv::Cast<Game::DebugMenuItem>(page->get_Entries()->get_Item(i))->Press(); };
    EXPECT_EQ(press(0), Game::DebugMenuAction::None);
    EXPECT_EQ(Device().lastLod, 200);
    // The depth-of-field switch: nothing without a main camera or without the effect on it.
    EXPECT_EQ(press(3), Game::DebugMenuAction::None);
    qv::Ref<TarvoEngine::GameObject> eye = Make("Main Camera");
    eye->set_tag(QV_STR(u"MainCamera"));
    eye->AddComponent<TarvoEngine::Camera>();
    EXPECT_EQ(press(3), Game::DebugMenuAction::None);
    qv::Ref<Game::DepthBlurEffect> blur = eye->AddComponent<Game::DepthBlurEffect>();
    for (bool expected : {false, true})
    {
        EXPECT_EQ(press(3), Game::DebugMenuAction::None);
        EXPECT_EQ(blur->get_IsActive(), expected);
        EXPECT_EQ(blur->get_enabled(), expected) << "the switch drives the enabled state";
    }
    EXPECT_EQ(press(4), Game::DebugMenuAction::None);
    EXPECT_EQ(Device().resolutions.back(), (std::array<int32_t, 3>{1024, 768, 0})) << "wider stops at the native width";
    const bool small = DeviceSettings::get_Instance()->SmallScreen;
    EXPECT_EQ(press(8), Game::DebugMenuAction::None);
    EXPECT_NE(DeviceSettings::get_Instance()->SmallScreen, small);
    // The texture listing ends with its total (this suite's world has no graphics device to make one).
    LogLines().clear();
    EXPECT_EQ(press(9), Game::DebugMenuAction::None);
    ASSERT_FALSE(LogLines().empty());
    EXPECT_NE(LogLines().back().find("textures in all "), std::string::npos) << LogLines().back();
    EXPECT_EQ(DeviceSettings::TextureBytes(4, 4, 4, 3), 64 + 16 + 4);
    EXPECT_EQ(DeviceSettings::TextureBytes(8, 2, 2, 4), 32 + 8 + 2 + 0) << "integer quarters";
    EXPECT_EQ(DeviceSettings::TextureBytes(4, 4, 4, 0), 0);
    Game::DebugMenuPage::set_Instance(nullptr);
}

// The texts of the labels drawn in a pass, in order.
std::vector<std::string>& DrawnLabels()
{
    static std::vector<std::string> labels;
    return labels;
}
void RecordLabel(TarvoEngine::Rect&, qv::Ref<TarvoEngine::GUIContent> content, qv::IntPtr)
{
    DrawnLabels().push_back(content.IsNull() || content->get_text().IsNull() ? "" : content->get_text()->ToUtf8());
}

class InfoScreen : public ScreenManager
{
  public:
    void RequestResolution(int, int, bool, int) override {}
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
};

// The developer page drawn in a layout pass of display 0 with a skin of its own; labels are recorded,
// not drawn.
class DeviceInfoDrawerTest : public DeviceSettingsTest
{
  protected:
    void SetUp() override
    {
        DeviceSettingsTest::SetUp();
        CreateGUIStates();
        InitScreenManager(new InfoScreen());
        TarvoEngine::Event::Internal_MakeMasterEventCurrent(0);
        GetGUIState(0).onGUIDepth = 1;
        m_Skin = TarvoEngine::ScriptableObject::CreateInstance<TarvoEngine::GUISkin>();
        m_SkinHost = GetCachedNativePointer(m_Skin.get());
        TarvoEngine::GUI::set_skin(m_Skin);
        TarvoEngine::GUIUtility::set_hotControl(0);
        Native().type = static_cast<int32_t>(TarvoEngine::EventType::Layout);
        GUIClip::BeginOnGUI(GetGUIState(0).clip, Native());
        m_Labels.emplace(icall::GUI_INTERNAL_CALL_DoLabel, &RecordLabel);
        DrawnLabels().clear();
    }
    void TearDown() override
    {
        // An empty pass: the layout keeps the last draw's groups, and with them the page's column style.
        Pass([] {});
        m_Labels.reset();
        GUIClip::EndOnGUI(GetGUIState(0).clip, Native());
        TarvoEngine::GUIStateObjects::S().s_StateCache->Clear();
        std::vector<qv::Ref<System::Object>> made;
#define TARVO_TEST_INFO_SKIN_STYLE(property, field, registered)                                                        \
    if (!m_Skin->get_##property().IsNull())                                                                            \
        made.push_back(m_Skin->get_##property());
        TARVO_GUI_SKIN_STYLES(TARVO_TEST_INFO_SKIN_STYLE)
#undef TARVO_TEST_INFO_SKIN_STYLE
        m_Skin = nullptr;
        if (!TarvoEngine::GUISkin::S().s_Error.IsNull())
            made.push_back(TarvoEngine::GUISkin::S().s_Error);
        for (const qv::Ref<System::Object>& o : made)
            o->Finalize();
        made.clear();
        DestroySingleObject(m_SkinHost);
        // The page's column styles of the draws are garbage now; their records go with them.
        qv::Heap::Collect();
        qv::Heap::InvokeFinalizers();
        TarvoEngine::GUIStyle::get_none()->Finalize();
        TarvoEngine::GUIStyle::CleanupRoots();
        GetGUIState(0).onGUIDepth = 0;
        CleanupScreenManager();
        DestroyGUIStates();
        TarvoEngine::GUISkin::ReleaseStatics();
        Game::DebugMenuPage::set_Instance(nullptr);
        DeviceSettingsTest::TearDown();
    }
    static InputEvent& Native()
    {
        return *reinterpret_cast<InputEvent*>(TarvoEngine::Event::get_current()->GetNativeOperation());
    }
    void Pass(const std::function<void()>& body)
    {
        GUIState& state = GetGUIState(0);
        BeginControlIDPass(state, m_IDs);
        TarvoEngine::GUILayoutUtility::Begin(1);
        body();
        TarvoEngine::GUILayoutUtility::Layout();
        EndControlIDPass(state);
    }
    // The page's draw in one layout pass: the labels it drew.
    std::vector<std::string> DrawPage(const qv::Ref<Game::DebugMenuPage>& page)
    {
        DrawnLabels().clear();
        Pass([&] { EXPECT_TRUE(page->Draw(30) == page) << "the page stays on screen"; });
        return DrawnLabels();
    }
    ControlIDState m_IDs;
    qv::Ref<TarvoEngine::GUISkin> m_Skin;
    Object* m_SkinHost = nullptr;
    std::optional<ScopedInternalCall<decltype(icall::GUI_INTERNAL_CALL_DoLabel)>> m_Labels;
};

TEST_F(DeviceInfoDrawerTest, ThePageDrawsTheDeviceFactsAfterItsOwnControls)
{
    Game::DebugMenu::Create(Make("Menu"));
    qv::Ref<Game::DebugMenuPage> root = Game::DebugMenu::get_Instance();
    int32_t raised = 0;
    qv::Ref<Game::DebugMenuPage> seen;
    qv::Ref<Game::DebugMenuPageHandler> probe = qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>(
        [&](qv::Ref<Game::DebugMenuPage> page)
        {
            ++raised;
            seen = page;
        });
    root->add_Drawn(probe);
    EXPECT_TRUE(DrawPage(root).empty()) << "a page draws no labels of its own";
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(seen == root) << "the event carries the page";
    root->remove_Drawn(probe);
    DrawPage(root);
    EXPECT_EQ(raised, 1) << "a removed handler is not called";

    DeviceSettings::AddDebugPage();
    DeviceSettings::AddDebugPage();
    qv::Ref<Game::DebugMenuPage> page = root->FindPage(Game::GraphRuntimeLiterals::DeviceMenuPage());
    ASSERT_FALSE(page.IsNull());
    const std::vector<std::string> reduced = {"Screen 1024x768", "Model TabletX", "Graphics device GPU One",
                                              "Shaders: reduced detail"};
    EXPECT_EQ(DrawPage(page), reduced) << "one drawer, however often the page is added";
    // The 600 item brings the full-detail line; 400 takes it away again.
    qv::Cast<Game::DebugMenuItem>(page->get_Entries()->get_Item(2))->Press();
    EXPECT_EQ(DrawPage(page).back(), "Shaders: full detail");
    qv::Cast<Game::DebugMenuItem>(page->get_Entries()->get_Item(1))->Press();
    EXPECT_EQ(DrawPage(page).back(), "Shaders: reduced detail");
    // The depth-of-field line comes last, once the main camera carries the effect.
    qv::Ref<TarvoEngine::GameObject> eye = Make("Main Camera");
    eye->set_tag(QV_STR(u"MainCamera"));
    eye->AddComponent<TarvoEngine::Camera>();
    EXPECT_EQ(DrawPage(page), reduced) << "no effect, no line";
    eye->AddComponent<Game::DepthBlurEffect>();
    EXPECT_EQ(DrawPage(page).back(), "Depth of field: on");
    qv::Cast<Game::DebugMenuItem>(page->get_Entries()->get_Item(3))->Press();
    EXPECT_EQ(DrawPage(page).back(), "Depth of field: off");
}

TEST_F(DeviceInfoDrawerTest, DrawnSubscriptionsFromSeveralThreadsDuringDrawsLoseNone)
{
    constexpr int kThreads = 4;
    constexpr int kAdds = 60;
    constexpr int kRemoves = 20;
    Game::DebugMenu::Create(Make("Menu"));
    qv::Ref<Game::DebugMenuPage> page = Game::DebugMenu::get_Instance();
    // The page outlives the threads through this test's stack; the workers get its address.
    Game::DebugMenuPage* shared = page.get();
    std::atomic<int> running{kThreads};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(
            [shared, &running]
            {
                qv::AttachCurrentThread();
                {
                    qv::Ref<DeviceDrawListener> listener = qv::New<DeviceDrawListener>();
                    for (int i = 0; i < kAdds; ++i)
                        shared->add_Drawn(
                            qv::MakeDelegate<Game::DebugMenuPageHandler, &DeviceDrawListener::Heard>(listener.get()));
                    for (int i = 0; i < kRemoves; ++i)
                        shared->remove_Drawn(
                            qv::MakeDelegate<Game::DebugMenuPageHandler, &DeviceDrawListener::Heard>(listener.get()));
                }
                running.fetch_sub(1);
                qv::DetachCurrentThread();
            });
    // Draws meanwhile: each raise runs some whole list.
    int draws = 0;
    while (running.load() != 0)
    {
        DrawPage(page);
        ++draws;
    }
    for (std::thread& w : workers)
        w.join();
    DeviceDrawListener::s_Heard = 0;
    DrawPage(page);
    EXPECT_EQ(DeviceDrawListener::s_Heard.load(), kThreads * (kAdds - kRemoves));
    EXPECT_GT(draws, 0);
}
} // namespace
} // namespace GameTest

QV_DEFINE_TYPE(GameTest::DeviceDrawListener, "GameTest", "DeviceDrawListener") {}
