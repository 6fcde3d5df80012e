// Preferences, the screen, the cursor, displays and device facts as scripts see them, over the
// shell's preference store (kept in memory here) and stand-in shell queries.
#include "Classes/Shell/Preferences.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Callbacks/PreferenceCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <vector>

namespace ManagedDeviceTest
{
using TarvoEngine::Display;
using TarvoEngine::PlayerPrefs;
using TarvoEngine::SystemInfo;

namespace
{
// A null pointer stays a null string, so FromUtf8 is handed real text only.
qv::Ref<System::String> Text(const char* s)
{
    return s != nullptr ? System::String::FromUtf8(s) : nullptr;
}

template <class F> std::string Raised(F&& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
}

// What the stand-in shell was asked, in order.
std::vector<std::string> g_Asked;
// Read by the query lambdas at the moment of the call, so a test changes the shell's answer by
// assigning here; SetUp puts both back.
const char* g_Model = "Linux";
const char* g_Processor = "x86_64";

// The shell's preference functions (over the test's store), recording deletes and saves.
void DeleteAllRecorded()
{
    // Noted before the store is touched, so g_Asked shows where the delete falls among the
    // callbacks and the save.
    g_Asked.push_back("delete all");
    ::PlayerPrefs::DeleteAll();
}
bool SaveRecorded()
{
    g_Asked.push_back("save");
    // The store's own result is passed on unchanged, so the recording does not alter what the
    // caller learns.
    return ::PlayerPrefs::Sync();
}
// Refuses without touching the store, so a key set through it must still be absent afterwards.
bool RefuseInt(const char*, int32_t)
{
    return false;
}
// Knows one display, handle 0x20, of 200 x 100. For another handle it returns false and leaves
// width and height unwritten.
bool MeasureSecond(void* display, int* width, int* height)
{
    // The handle is logged in decimal, so 0x20 appears as "measure 32" and 0x10 as "measure 16".
    g_Asked.push_back("measure " + std::to_string(reinterpret_cast<intptr_t>(display)));
    if (display != reinterpret_cast<void*>(0x20))
        return false;
    *width = 200;
    *height = 100;
    return true;
}

// Builds a new table on each call, so a test can swap an entry in its copy without changing the
// fixture's.
ScriptingShellQueries ShellQueries()
{
    ScriptingShellQueries q{};
    // The leading :: picks the native store's functions; inside this namespace the plain name is
    // the managed class brought in by the using-declaration.
    q.setPreferenceInt = &::PlayerPrefs::SetInt;
    q.setPreferenceFloat = &::PlayerPrefs::SetFloat;
    q.setPreferenceString = &::PlayerPrefs::SetString;
    q.getPreferenceInt = &::PlayerPrefs::GetIntOfMappedKey;
    q.getPreferenceFloat = &::PlayerPrefs::GetFloatOfMappedKey;
    q.getPreferenceString = &::PlayerPrefs::GetString;
    q.hasPreference = &::PlayerPrefs::HasKey;
    q.deletePreference = &::PlayerPrefs::DeleteKey;
    q.deleteAllPreferences = &DeleteAllRecorded;
    q.savePreferences = &SaveRecorded;
    // Both sizes share one function, so the log tells which display was asked about but not which
    // of the two sizes.
    q.displaySystemSize = &MeasureSecond;
    q.displayRenderingSize = &MeasureSecond;
    // Captures nothing and reads the global when called, so a value assigned after the table was
    // installed still takes effect.
    q.processorType = [] { return g_Processor; };
    q.deviceModel = [] { return g_Model; };
    return q;
}

// Records what scripts ask of the screen.
class RecordingScreen : public ScreenManager
{
  public:
    // Only notes the request. The reported size stays 320 x 240 whatever was asked for.
    void RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate) override
    {
        g_Asked.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) + " " +
                          (fullscreen ? "full" : "window") + " " + std::to_string(preferredRefreshRate));
    }
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

// Gives each test its own store and shell table. The members are constructed before SetUp runs, so
// both are already in place when the base fixture starts up.
class ManagedDevice : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // The log and the two strings are globals that outlive a test, so what an earlier test
        // left in them is removed here.
        g_Asked.clear();
        g_Model = "Linux";
        g_Processor = "x86_64";
    }
    // Must stay declared before storeScope: members are destroyed in reverse order, so the global
    // pointer is let go while the store still exists.
    PreferencesStore store{""};
    ScopedGlobal<PreferencesStore*> storeScope{&SetPreferencesStore, &store, nullptr};
    // The third argument is evaluated before the new table is installed, so it holds the table
    // that was there before.
    ScopedGlobal<ScriptingShellQueries> queries{&SetScriptingShellQueries, ShellQueries(), GetScriptingShellQueries()};
};

TEST_F(ManagedDevice, PreferencesAreTypedAndKeysMapAtToUnderscore)
{
    // Each key is written in one type only; the table below then reads it in all three.
    PlayerPrefs::SetFloat(Text("f"), 2.5f);
    PlayerPrefs::SetInt(Text("i"), 3);
    PlayerPrefs::SetString(Text("s"), Text("text"));
    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"f", 7, 2.5f, "d"},
        {"i", 3, 1.5f, "d"},
        {"s", 7, 1.5f, "text"},
        {"missing", 7, 1.5f, "d"},
    };
    // The defaults 7, 1.5 and "d" differ from the stored values, so a default cannot pass for a
    // hit. Key "f" holds 2.5: the float read gives 2.5, while the int read gives 7 and the string
    // read "d".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PlayerPrefs::GetInt(Text(c.key), 7), c.asInt);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Text(c.key), 1.5f), c.asFloat);
        EXPECT_EQ(PlayerPrefs::GetString(Text(c.key), Text("d"))->ToUtf8(), c.asString);
    }
    EXPECT_EQ(PlayerPrefs::GetInt(Text("missing")), 0);
    EXPECT_EQ(PlayerPrefs::GetString(Text("missing"))->ToUtf8(), "");
    // A null default must not come back as null. The ASSERT stops the test before the next line
    // would use a null string.
    qv::Ref<System::String> nullDefault = PlayerPrefs::GetString(Text("missing"), nullptr);
    ASSERT_FALSE(nullDefault.IsNull());
    EXPECT_EQ(nullDefault->ToUtf8(), "");

    // "a@b" is kept under "a_b", so the two spellings share one entry: 11 is read back through the
    // other one, and deleting "a_b" also removes what HasKey finds for "a@b".
    PlayerPrefs::SetInt(Text("a@b"), 11);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("a_b"), 0), 11);
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("a_b")));
    PlayerPrefs::DeleteKey(Text("a_b"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("a@b")));
}

// Reads convert and map keys eight units at a time: "@" in either part of a key, keys of several
// lengths, non-ASCII and long keys, and a NUL (a key ends there, as the store's written keys do).
TEST_F(ManagedDevice, ReadsFindKeysOfEveryShapeUnderTheirStoredName)
{
    // 204 units long, with the "@" at index 200. That is 25 full blocks of eight, so the "@" opens
    // the 26th.
    const std::string longKey = std::string(200, 'k') + "@end";
    struct Case
    {
        // The key as given to SetInt. The strings carry their own length because two of the read
        // keys hold a NUL: "cut", the NUL and ten letters make the 14 given there.
        std::u16string written;
        std::u16string read;
    } cases[] = {
        {u"@", u"_"},
        {u"abcdefg@", u"abcdefg_"},
        {u"abcdefgh@ij", u"abcdefgh_ij"},
        {u"@bcdefghijklmnop", u"_bcdefghijklmnop"},
        {u"caf\u00e9@1", u"caf\u00e9_1"},
        {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9@", u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9_"},
        {std::u16string(longKey.begin(), longKey.end()), std::u16string(200, u'k') + u"_end"},
        {u"cut", std::u16string(u"cut\0abcdefghij", 14)},
        {u"cutcutcut", std::u16string(u"cutcutcut\0tail", 14)},
    };
    // Goes up by one per row, so a read that landed on another row's entry would show the wrong
    // number. It also names the row in a failure.
    int32_t value = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(value);
        // The view passes the length along, so units after an embedded NUL still reach the managed
        // string.
        qv::Ref<System::String> written = System::String::FromUtf16(std::u16string_view(c.written));
        qv::Ref<System::String> read = System::String::FromUtf16(std::u16string_view(c.read));
        PlayerPrefs::SetInt(written, value);
        EXPECT_EQ(PlayerPrefs::GetInt(read, -1), value);
        // The spelling used for writing must find the entry too, not just the mapped one.
        EXPECT_EQ(PlayerPrefs::GetInt(written, -1), value);
        EXPECT_EQ(PlayerPrefs::GetFloat(read, 2.5f), 2.5f) << "an integer is no float";
        ++value;
    }
}

// Called with false ahead of the delete and with true after it.
void NoteDeleteAll(bool after)
{
    g_Asked.push_back(after ? "callback true" : "callback false");
}

TEST_F(ManagedDevice, DeleteAllRunsItsCallbacksAroundTheDeleteThenSaves)
{
    PlayerPrefs::SetInt(Text("k"), 1);
    GetPlayerPrefsDeleteAllCallbacks().Register(&NoteDeleteAll);
    PlayerPrefs::DeleteAll();
    // The callback list is shared, so leaving the function registered would let it write into the
    // logs of later tests.
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&NoteDeleteAll);
    // One exact list checks both the order and that each step happened once, including the save
    // that DeleteAll makes by itself.
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"callback false", "delete all", "callback true", "save"}));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("k")));
    g_Asked.clear();
    PlayerPrefs::Save();
    EXPECT_EQ(g_Asked, std::vector<std::string>{"save"});
}

TEST_F(ManagedDevice, ARefusedPreferenceRaisesAndWithoutAShellReadsGiveTheirDefaults)
{
    // A full table with one entry replaced, so only integer writes are refused.
    ScriptingShellQueries refusing = ShellQueries();
    refusing.setPreferenceInt = &RefuseInt;
    {
        // Lives until the closing brace; after that the fixture's table answers again.
        ScopedGlobal<ScriptingShellQueries> scope{&SetScriptingShellQueries, refusing, GetScriptingShellQueries()};
        EXPECT_EQ(Raised([] { PlayerPrefs::SetInt(Text("k"), 1); }).rfind("PlayerPrefsException: ", 0), 0u);
    }
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("k")));
    // A table with no functions set. Writes then raise, while reads fall back to the caller's
    // default, such as 4 for the integer below.
    ScopedGlobal<ScriptingShellQueries> none{&SetScriptingShellQueries, ScriptingShellQueries{},
                                             GetScriptingShellQueries()};
    EXPECT_EQ(Raised([] { PlayerPrefs::SetString(Text("k"), Text("v")); }).rfind("PlayerPrefsException: ", 0), 0u);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("k"), 4), 4);
    EXPECT_EQ(PlayerPrefs::GetString(Text("k"), nullptr)->ToUtf8(), "");
    EXPECT_EQ(SystemInfo::get_processorType()->ToUtf8(), "UNKNOWN");
    EXPECT_EQ(Display::S().main->get_systemWidth(), 0);
}

TEST_F(ManagedDevice, ScreenAndCursorGoToTheScreenManager)
{
    // Holds only while no screen manager is installed, so this check has to come before the next
    // line.
    EXPECT_EQ(TarvoEngine::Screen::get_width(), 0) << "no screen manager yet";
    InitScreenManager(new RecordingScreen());
    EXPECT_EQ(TarvoEngine::Screen::get_resolutions()->Length(), 0);
    EXPECT_EQ(TarvoEngine::Screen::get_width(), 320);
    EXPECT_EQ(TarvoEngine::Screen::get_height(), 240);
    // Without a refresh rate the request carries 0, as the first log entry shows; the second call
    // passes its own 30.
    TarvoEngine::Screen::SetResolution(640, 480, true);
    TarvoEngine::Screen::SetResolution(800, 600, false, 30);
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"resolution 640x480 full 0", "resolution 800x600 window 30"}));
    // RecordingScreen overrides nothing for the cursor, so these calls add nothing to g_Asked. The
    // lock state reads None even right after Locked was asked for.
    TarvoEngine::Cursor::set_lockState(TarvoEngine::CursorLockMode::Locked);
    TarvoEngine::Cursor::set_visible(false);
    EXPECT_EQ(TarvoEngine::Cursor::get_lockState(), TarvoEngine::CursorLockMode::None);
    // The checks above are EXPECTs, which let the test run on, so the screen is taken away even
    // after one of them fails.
    CleanupScreenManager();
}

TEST_F(ManagedDevice, TheDisplayListStartsWithThePlaceholderAndFollowsTheShell)
{
    // The placeholder's handle 0 is never handed to the shell: 0 x 0 without a question.
    qv::Ref<qv::Array<qv::Ref<Display>>> before = Display::S().displays;
    ASSERT_EQ(before->Length(), 1);
    EXPECT_TRUE((*before)[0] == Display::S().main);
    EXPECT_EQ(Display::S().main->nativeDisplay, qv::IntPtr{});
    EXPECT_EQ(Display::S().main->get_systemWidth(), 0);
    EXPECT_EQ(Display::S().main->get_renderingHeight(), 0);
    // The two size reads above gave 0 without adding a "measure" entry, which shows the shell was
    // not asked.
    EXPECT_TRUE(g_Asked.empty());

    qv::Ref<Display::DisplaysUpdatedDelegate> first =
        qv::MakeDelegateFromLambda<Display::DisplaysUpdatedDelegate>([] { g_Asked.push_back("first"); });
    qv::Ref<Display::DisplaysUpdatedDelegate> second =
        qv::MakeDelegateFromLambda<Display::DisplaysUpdatedDelegate>([] { g_Asked.push_back("second"); });
    // Fired while no handler is set: this must not raise, and the exact log checked further down
    // shows it added nothing.
    Display::FireDisplaysUpdated();
    Display::S().onDisplaysUpdated = qv::Combine(first, second);

    // The handles are plain numbers that MeasureSecond compares and prints but never dereferences.
    void* handles[] = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20)};
    PublishDisplaysToScripts(handles, 2, true);
    qv::Ref<qv::Array<qv::Ref<Display>>> after = Display::S().displays;
    ASSERT_EQ(after->Length(), 2);
    EXPECT_FALSE((*after)[0] == (*before)[0]) << "new objects";
    EXPECT_TRUE((*after)[0] == Display::S().main);
    EXPECT_EQ(static_cast<intptr_t>((*after)[1]->nativeDisplay), 0x20);
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"first", "second"}));
    // Drops the two handler entries, so that the next list holds size questions only.
    g_Asked.clear();
    EXPECT_EQ((*after)[1]->get_systemWidth(), 200);
    EXPECT_EQ((*after)[1]->get_renderingHeight(), 100);
    EXPECT_EQ((*after)[0]->get_systemWidth(), 0) << "not connected in the stand-in shell";
    // Every size read asks the shell anew: two reads of the second display give two "measure 32",
    // and the first display then gives "measure 16".
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"measure 32", "measure 32", "measure 16"}));

    // An empty list keeps one placeholder; a null one raises.
    Display::RecreateDisplayList(qv::Array<qv::IntPtr>::New(0));
    // The count is 1 and not 0, so code that reads main still finds a display, with handle 0.
    ASSERT_EQ(Display::S().displays->Length(), 1);
    EXPECT_EQ(Display::S().main->nativeDisplay, qv::IntPtr{});
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(nullptr); }).rfind("NullReferenceException", 0), 0u);
    // The display state is shared, so the handlers are removed before they could write into
    // another test's log.
    Display::S().onDisplaysUpdated = nullptr;

    // Non-zero input in all three parts, so the zeros below cannot simply be the input passed
    // through.
    const TarvoEngine::Vector3 relative = Display::RelativeMouseAt(TarvoEngine::Vector3{12.9f, -3.7f, 5.0f});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);
}

TEST_F(ManagedDevice, SystemInfoFromTheShellAndTheCapabilityRecord)
{
    EXPECT_FALSE(SystemInfo::get_supportsVibration()) << "the default model";
    // Changing the model flips the answer at once, so vibration support is worked out from the
    // model at each read and not remembered from the first.
    g_Model = "iPhone10,3";
    EXPECT_TRUE(SystemInfo::get_supportsVibration());
    EXPECT_EQ(SystemInfo::get_deviceModel()->ToUtf8(), "iPhone10,3");
    EXPECT_EQ(SystemInfo::get_processorType()->ToUtf8(), "x86_64");
    g_Processor = "";
    EXPECT_EQ(SystemInfo::get_processorType()->ToUtf8(), "UNKNOWN");
    EXPECT_EQ(SystemInfo::get_deviceType(), TarvoEngine::DeviceType::Handheld);
    EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), TarvoEngine::OperatingSystemFamily::Other);
    EXPECT_TRUE(SystemInfo::get_supportsAccelerometer());
    EXPECT_TRUE(SystemInfo::get_supportsRenderTextures());
    EXPECT_EQ(SystemInfo::get_graphicsPixelFillrate(), -1);
    EXPECT_TRUE(SystemInfo::get_supportsVertexPrograms());

    GraphicsCaps& caps = GetGraphicsCaps();
    // The record is global, so the flag is kept here and put back after the check.
    const bool saved = caps.supportsRenderTextureFormat[25];
    caps.supportsRenderTextureFormat[25] = true;
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(TarvoEngine::RenderTextureFormat::RG16));
    caps.supportsRenderTextureFormat[25] = saved;
    // One past the accepted index 25, and one below zero. Both must raise before the table is
    // indexed.
    for (int32_t bad : {26, -1})
        EXPECT_EQ(
            Raised([bad]
                   { SystemInfo::SupportsRenderTextureFormat(static_cast<TarvoEngine::RenderTextureFormat>(bad)); }),
            "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat")
            << bad;
    // Compared with the record itself instead of a constant, so the check holds whatever the
    // record contains.
    EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), caps.shaderLevel);
    EXPECT_EQ(SystemInfo::get_graphicsDeviceName()->ToUtf8(), caps.deviceName.c_str());
}
} // namespace
} // namespace ManagedDeviceTest
