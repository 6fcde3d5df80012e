// The stack texts the engine logs: frames named from the symbol tables, exception chains with the
// innermost exception first, and the tidying of a stored stack text.
#include "Managed/TarvoEngine/StackTraceUtility.h"
#include "Managed/TarvoEngine/TarvoException.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Heap.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

namespace ManagedStackTest
{
using TarvoEngine::StackTraceUtility;

namespace
{
// A null pointer becomes a null string reference, which lets the tables below include null input.
qv::Ref<System::String> Text(const char* s)
{
    return s != nullptr ? System::String::FromUtf8(s) : nullptr;
}

std::string Processed(const char* text, bool strip = true)
{
    return StackTraceUtility::PostprocessStacktrace(Text(text), strip)->ToUtf8();
}

// Raises the exception instead of just constructing it, so that it carries the stack trace the
// tests format.
template <class E, class... A> qv::Ref<System::Exception> Thrown(A... arguments)
{
    return qv::Catch([&] { qv::Raise(qv::New<E>(arguments...)); });
}

// Saves the project folder, which is static state shared with other suites, and puts it back after
// each test.
class ManagedStackText : public QueryFixture
{
  public:
    // In memory the collector scans (and never frees): the saved folder is held by the fixture alone.
    static void* operator new(size_t size)
    {
        // The fixture is allocated before its SetUp runs, so the managed runtime has to be started
        // here for the heap to serve the request.
        qv::Start();
        return qv::Heap::AllocRoot(size);
    }
    // Has to pair with the AllocRoot above; the block does not come from the ordinary heap.
    static void operator delete(void* block) { qv::Heap::FreeRoot(block); }

  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        saved = StackTraceUtility::S().projectFolder;
        // Replaced so that the expected paths do not depend on a folder set by an earlier suite.
        StackTraceUtility::S().projectFolder = Text("");
    }
    void TearDown() override
    {
        StackTraceUtility::S().projectFolder = saved;
        QueryFixture::TearDown();
    }
    qv::Ref<System::String> saved;
};
} // namespace

TEST_F(ManagedStackText, AFrameNamesItsClassMethodParametersAndPositionAndTheAskingFrameIsLeftOut)
{
    const std::string text = StackTraceUtility::ExtractStackTrace()->ToUtf8();
    const std::string first = text.substr(0, text.find('\n'));
    // The test framework appends the test's name to the class name, so the comparison stops at the
    // underscore. Position 0 means that the test body is the first frame, with nothing of the
    // utility before it.
    EXPECT_EQ(first.find("ManagedStackTest.ManagedStackText_"), 0u) << text;
    // The line number is left off, as it shifts with edits to the source.
    EXPECT_NE(first.find(":TestBody() (at StackTraceTextTests.cpp:"), std::string::npos) << text;
    EXPECT_EQ(text.find("StackTraceUtility:ExtractStackTrace"), std::string::npos) << text;
}

TEST_F(ManagedStackText, AnExceptionChainPutsTheInnermostFirstAndTheOuterBehindTheRethrowPrefix)
{
    // The second argument is a typed null string: a bare nullptr would be deduced as its own type
    // in the template.
    qv::Ref<System::Exception> inner = Thrown<System::ArgumentException>(Text("bad value"), qv::Ref<System::String>());
    qv::Ref<System::Exception> outer = Thrown<System::InvalidOperationException>(Text("could not load"), inner);
    qv::Ref<System::String> message;
    qv::Ref<System::String> stack;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, stack);
    // The message comes from the inner exception although the outer one was passed in; the outer
    // message shows up in the stack text, on the rethrow line.
    EXPECT_EQ(message->ToUtf8(), "System.ArgumentException: bad value");
    const std::string text = stack->ToUtf8();
    // The expected text is built from the recorded traces, because the frames themselves differ
    // between builds.
    const std::string innerTrace = StackTraceUtility::FormatStackFrames(inner->Trace(), inner->TraceCount())->ToUtf8();
    const std::string outerTrace = StackTraceUtility::FormatStackFrames(outer->Trace(), outer->TraceCount())->ToUtf8();
    // With an empty inner trace the comparison below would prove nothing about the order of the
    // two.
    ASSERT_FALSE(innerTrace.empty());
    EXPECT_EQ(text.find(innerTrace + "\nRethrow as System.InvalidOperationException: could not load\n" + outerTrace),
              0u)
        << text;

    // A message of white space only: the type's name alone.
    StackTraceUtility::ExtractStringFromExceptionInternal(Thrown<TarvoEngine::TarvoException>(Text(" \t ")), message,
                                                          stack);
    EXPECT_EQ(message->ToUtf8(), "TarvoEngine.TarvoException");

    struct Case
    {
        const char* what;
        // Typed as the base object, so that a string can be passed where an exception is expected.
        qv::Ref<System::Object> object;
    } refused[] = {{"null", nullptr}, {"a string", Text("not an exception")}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            ManagedExceptionText(
                qv::Catch([&] { StackTraceUtility::ExtractStringFromExceptionInternal(c.object, message, stack); })
                    .get())
                .find("ArgumentException: ExtractStringFromExceptionInternal called with"),
            0u);
    }
}

TEST_F(ManagedStackText, PostProcessingKeepsTheLastOfARunOfSystemFramesAndDropsTheInternals)
{
    // In the third case two system frames stand in a row: System.A is dropped, qv.B stays but
    // loses its position, and the Game frame is untouched.
    struct Case
    {
        const char* text;
        // Without stripping, system frames keep their positions and "(unknown)" is an ordinary
        // line; with it, "(unknown)" ends the trace and the frames after it are gone.
        bool strip;
        // Kept lines are trimmed and end in a newline even if the input did not. Bracketed offsets
        // and a leading "at " are removed, and backslashes in paths become slashes.
        const char* expected;
    } cases[] = {
        {nullptr, true, ""},
        {"\n  \n\n", true, ""},
        {"System.A:X() (at a.cpp:1)\nqv.B:Y() (at b.cpp:2)\nGame.C:Z() (at c.cpp:3)\n", true,
         "qv.B:Y()\nGame.C:Z() (at c.cpp:3)\n"},
        {"System.A:X() (at a.cpp:1)\nGame.C:Z() (at c.cpp:3)\n", false,
         "System.A:X() (at a.cpp:1)\nGame.C:Z() (at c.cpp:3)\n"},
        {"  Game.C:Z()  \n(in libc.so.6)\nTarvoEngine.Logger:Log(LogType, Object)\nGame.D:W()\n", true,
         "Game.C:Z()\nGame.D:W()\n"},
        {"Game.C:Z()\n(unknown)\nGame.D:W()\n", true, "Game.C:Z()\n"},
        {"Game.C:Z()\n(unknown)\nGame.D:W()\n", false, "Game.C:Z()\n(unknown)\nGame.D:W()\n"},
        {"[0x10]\nat Game.C:Z() [0x1f] in c.cs:line 4\n", true, "Game.C:Z() in c.cs (at  4)\n"},
        {"Game.C:Z() (at src\\game\\c.cpp:3)", true, "Game.C:Z() (at src/game/c.cpp:3)\n"},
    };
    for (const Case& c : cases)
    {
        // The null case needs a name of its own, since a null pointer cannot be used as the trace
        // text.
        SCOPED_TRACE(c.text != nullptr ? c.text : "null");
        EXPECT_EQ(Processed(c.text, c.strip), c.expected);
    }
}

TEST_F(ManagedStackText, TextLoggedBeforeTheProjectFolderIsSetKeepsItsTrace)
{
    // The engine has not named the folder yet: nothing is removed, nothing raises.
    StackTraceUtility::S().projectFolder = Text("");
    EXPECT_EQ(Processed("Game.C:Z() (at /work/game/c.cpp:3)\n"), "Game.C:Z() (at /work/game/c.cpp:3)\n");
    StackTraceUtility::SetProjectFolder(Text("\\work\\game\\"));
    // Stored with forward slashes, the form frame paths have after processing, so the prefix can
    // match.
    EXPECT_EQ(StackTraceUtility::S().projectFolder->ToUtf8(), "/work/game/");
    EXPECT_EQ(Processed("Game.C:Z() (at /work/game/c.cpp:3)\n"), "Game.C:Z() (at c.cpp:3)\n");
}

TEST_F(ManagedStackText, SystemFrameLinesAreStringsAndTheEngineExceptionCarriesItsResult)
{
    EXPECT_TRUE(StackTraceUtility::IsSystemFrameLine(Text("System.Collections.Generic.List:Add(Object)")));
    EXPECT_TRUE(StackTraceUtility::IsSystemFrameLine(Text("qv.InternalCallStub:operator()()")));
    // "Game.Systems" contains the word but does not begin with it; the test looks at the start of
    // the line.
    EXPECT_FALSE(StackTraceUtility::IsSystemFrameLine(Text("Game.Systems:Run()")));
    // The parameter is a plain object, so a boxed integer compiles and fails at run time in the
    // cast to string.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { StackTraceUtility::IsSystemFrameLine(qv::BoxOf(int32_t(3))); }).get())
                  .find("InvalidCastException"),
              0u);

    qv::Ref<System::Exception> inner = qv::New<System::ArgumentException>(Text("inner"), qv::Ref<System::String>());
    qv::Ref<TarvoEngine::TarvoException> plain = qv::New<TarvoEngine::TarvoException>();
    qv::Ref<TarvoEngine::TarvoException> withText = qv::New<TarvoEngine::TarvoException>(Text("m"));
    qv::Ref<TarvoEngine::TarvoException> chained = qv::New<TarvoEngine::TarvoException>(Text("outer"), inner);
    // All three constructors must set the same result. The constant is too large for int32_t, so
    // the cast makes it the negative value the property returns.
    for (const auto& e : {plain, withText, chained})
        EXPECT_EQ(e->get_HResult(), int32_t(0x80004003));
    EXPECT_FALSE(plain->get_Message()->ToUtf8().empty());
    EXPECT_EQ(withText->get_Message()->ToUtf8(), "m");
    // Compared by address: the very same exception object has to come back, not an equal one.
    EXPECT_EQ(chained->get_InnerException().get(), inner.get());
}
} // namespace ManagedStackTest
