// The application and text assets as scripts see them: quitting, screenshots (refused outside the
// documents folder), URLs that are only logged, the language, the two handlers the engine calls by
// name, and a text asset's text and bytes.
#include "Managed/TarvoEngine/Application.h"
#include "Runtime/Bindings/ApplicationBindings.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <vector>

namespace ManagedApplicationTest
{
using TarvoEngine::Application;
using TarvoEngine::LogType;

namespace
{
// Runs during static initialisation, so the input manager's class is on the suite's list before a
// test creates one.
const bool s_InputClasses = AddSuiteClassList(&RegisterClass_InputManager);

// The handlers below are lambdas without captures, so what they hear goes into this
// namespace-scope list. SetUp empties it, since it outlives a single test.
std::vector<std::string> g_Heard;

class ManagedApplication : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        g_Heard.clear();
    }
    // The handlers are kept in the Application class's static storage, which outlives a test. Left
    // in place, they would still be called by the log and low-memory calls of later tests. They
    // are released before the base fixture takes down its part.
    void TearDown() override
    {
        Application::S().mainThreadLogHandler = nullptr;
        Application::S().threadedLogHandler = nullptr;
        Application::S().lowMemoryHandler = nullptr;
        QueryFixture::TearDown();
    }
    // Takes a pending request (its file is written under the documents folder, which the test
    // never looks at).
    static void DropScreenCapture()
    {
        ConsoleCapture quiet; // without a screen the capture only reports that it failed
        core::string path;
        int superSize = 0;
        // Goes on until no request is reported. The hooks are emptied first, and they stay empty
        // afterwards, so a test that cares about them saves them before calling this and puts them
        // back. The final wait ensures that no file is still being written when the function
        // returns.
        while (GetScreenCaptureRequest(path, superSize))
        {
            SetScreenCaptureHooks({});
            CaptureScreenshot();
        }
        WaitForScreenCaptureWriter();
    }
};
} // namespace

TEST_F(ManagedApplication, QuitAsksTheInputManagerToEndAfterTheFrame)
{
    auto* input =
        static_cast<InputManager*>(Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The input manager is registered only inside this block, and it is destroyed after the
        // block has ended, so the manager slot never refers to a destroyed object.
        const ScopedManager installed(kInputManager, input);
        EXPECT_FALSE(input->GetShouldQuit());
        Application::Quit();
        // Quit only raises a flag on the input manager; the call returns and the test carries on.
        EXPECT_TRUE(input->GetShouldQuit());
    }
    DestroySingleObject(input);
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_FALSE(Application::get_isEditor());
}

TEST_F(ManagedApplication, ScreenshotsStayInTheDocumentsFolderAndTheSizeIsClamped)
{
    // DropScreenCapture empties the hooks, so they are saved here and set again at the end of the
    // test.
    const ScreenCaptureHooks saved = GetScreenCaptureHooks();
    struct Case
    {
        std::u16string name;
        int32_t superSize;
        const char* stored; // null: refused
        int storedSize;
    };
    // The size is held between 0 and 16: 20 becomes 16, -1 becomes 0 and 3 stays. "a/../../x" is
    // refused although it starts inside the folder, since its second ".." climbs above it. The
    // last name is built with its length of 7, because otherwise it would end at the zero
    // character and become plain "a".
    const Case cases[] = {
        {u"shot.png", 20, "shot.png", 16},       {u"shot.png", -1, "shot.png", 0},
        {u"sub/shot.png", 3, "sub/shot.png", 3}, {u"../x.png", 1, nullptr, 0},
        {u"a/../../x", 1, nullptr, 0},           {std::u16string(u"a\0b.png", 7), 1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        // Clears the previous row's request. Without this, a refused row could find the older
        // request still pending and fail its check.
        DropScreenCapture();
        ConsoleCapture console;
        Application::CaptureScreenshot(System::String::FromUtf16(c.name), c.superSize);
        core::string path;
        // -5 lies outside the range of stored sizes, so it would show if the call left the
        // variable unwritten.
        int superSize = -5;
        if (c.stored == nullptr)
        {
            EXPECT_FALSE(GetScreenCaptureRequest(path, superSize));
            EXPECT_TRUE(console.Contains("Screenshot refused")) << console.Text();
            continue;
        }
        ASSERT_TRUE(GetScreenCaptureRequest(path, superSize));
        EXPECT_EQ(path, AppendPathName(GetPlatformDocumentsPath(), c.stored));
        EXPECT_EQ(superSize, c.storedSize);
    }
    // Without a size argument the stored size is 0.
    Application::CaptureScreenshot(System::String::FromUtf8("plain.png"));
    core::string path;
    int superSize = -5;
    ASSERT_TRUE(GetScreenCaptureRequest(path, superSize));
    EXPECT_EQ(superSize, 0);
    DropScreenCapture();
    SetScreenCaptureHooks(saved);
}

TEST_F(ManagedApplication, OpenURLOnlyLogsAndTheLanguageFallsBackToUnknown)
{
    {
        ConsoleCapture console;
        Application::OpenURL(System::String::FromUtf8("file:///etc/passwd"));
        EXPECT_TRUE(console.Contains("OpenURL: file:///etc/passwd")) << console.Text();
    }
    // No query function is set in this structure, so the first check covers a shell that cannot
    // tell the language.
    ScriptingShellQueries queries{};
    {
        ScopedGlobal<ScriptingShellQueries> none{&SetScriptingShellQueries, queries, GetScriptingShellQueries()};
        EXPECT_EQ(Application::get_systemLanguage(), TarvoEngine::SystemLanguage::Unknown);
    }
    queries.systemLanguage = [] { return int32_t(14); };
    ScopedGlobal<ScriptingShellQueries> french{&SetScriptingShellQueries, queries, GetScriptingShellQueries()};
    EXPECT_EQ(Application::get_systemLanguage(), TarvoEngine::SystemLanguage::French);
    // 99 is not a language the managed enum knows, so it reads as Unknown instead of being passed
    // on as a raw number.
    queries.systemLanguage = [] { return int32_t(99); };
    // The guards are nested: each one is given the queries in force when it is made, so on leaving
    // the test this one puts back the French answer and the one before it restores the earlier
    // queries.
    ScopedGlobal<ScriptingShellQueries> odd{&SetScriptingShellQueries, queries, GetScriptingShellQueries()};
    EXPECT_EQ(Application::get_systemLanguage(), TarvoEngine::SystemLanguage::Unknown);
}

TEST_F(ManagedApplication, TheLogCallbackSkipsTheMainThreadHandlerOffTheMainThread)
{
    Application::S().mainThreadLogHandler = qv::MakeDelegateFromLambda<Application::LogMessageAction>(
        [](qv::Ref<System::String> m, qv::Ref<System::String>, LogType) { g_Heard.push_back("main " + m->ToUtf8()); });
    Application::S().threadedLogHandler = qv::MakeDelegateFromLambda<Application::LogMessageAction>(
        [](qv::Ref<System::String> m, qv::Ref<System::String> trace, LogType type)
        { g_Heard.push_back("any " + m->ToUtf8() + " " + trace->ToUtf8() + " " + std::to_string(int(type))); });
    // The last argument, not the thread that is really running, tells whether the call counts as
    // coming from the main thread. With true both handlers run, the main-thread one first; with
    // false only the threaded one does. The list therefore holds three entries, where 2 stands for
    // Warning and 0 for Error.
    Application::CallLogCallback(System::String::FromUtf8("a"), System::String::FromUtf8("t"), LogType::Warning, true);
    Application::CallLogCallback(System::String::FromUtf8("b"), System::String::FromUtf8("t"), LogType::Error, false);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"main a", "any a t 2", "any b t 0"}));

    // No handler is set yet, so nothing happens. The size of 4 further down confirms it: three log
    // entries and one from the second call.
    Application::CallLowMemory();
    Application::S().lowMemoryHandler =
        qv::MakeDelegateFromLambda<Application::LowMemoryAction>([] { g_Heard.push_back("low memory"); });
    Application::CallLowMemory();
    EXPECT_EQ(g_Heard.back(), "low memory");
    EXPECT_EQ(g_Heard.size(), 4u);

    // The engine's low-memory notice reaches the handler through the installed hook, once.
    InstallApplicationScriptingHooks();
    // Installing twice must not register the hook twice: the single notice below takes the list
    // from 4 entries to 5, not 6.
    InstallApplicationScriptingHooks();
    GetGlobalCallbacks().lowMemory.Invoke();
    EXPECT_EQ(g_Heard.size(), 5u);
    EXPECT_EQ(g_Heard.back(), "low memory");
}

TEST_F(ManagedApplication, TextStopsAtAZeroByteAndBytesKeepEverything)
{
    auto* asset = Keep(
        static_cast<::TextAsset*>(Object::Produce(::TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault)));
    // The length is passed because the text contains a zero byte: "h", two bytes for the accented
    // letter and "llo" make 6 bytes, then the zero at index 6 and four bytes of "tail", 11 in all.
    // The managed text has only the first 6, while the byte array has all 11.
    asset->SetScriptText(core::string("h\xc3\xa9llo\0tail", size_t(11)));
    qv::Ref<TarvoEngine::TextAsset> managed = WrapperOf<TarvoEngine::TextAsset>(asset);
    ASSERT_FALSE(managed.IsNull());
    EXPECT_EQ(managed->get_text()->ToUtf8(), "h\xc3\xa9llo");
    qv::Ref<qv::Array<uint8_t>> bytes = managed->get_bytes();
    ASSERT_EQ(bytes->Length(), 11);
    EXPECT_EQ((*bytes)[6], 0);
    // A managed text asset made by a script has no native asset behind it, so reading its text
    // raises with an empty message.
    EXPECT_EQ((*bytes)[10], 'l');
    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { qv::New<TarvoEngine::TextAsset>()->get_text(); }).get()),
              "NullReferenceException: ");
}
} // namespace ManagedApplicationTest
