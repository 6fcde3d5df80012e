/*
 * Checks the managed side of the bridge once it is up: loaded images, class and method lookup, the
 * tables that pair native types with managed classes, finalizers and string conversion. The tests
 * that need a running world call BridgeWorld() first and read the manager, tables or collector of
 * the same process, so what one test changes there can be seen by the next. The start-up failure
 * tests skip that call and work inside EXPECT_EXIT, in a child process whose lists and exit code
 * do not touch the parent.
 */
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Managed/TarvoEngine/StackTraceUtility.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestTypes.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(ScriptManager, AfterLoadOpensImagesRegistersCatcherAndFillsCommonClasses)
{
    ScriptRuntimeManager& m = BridgeWorld();
    // Slots 0 to 2 are read below, so a different count stops the test here. The unnamed slot
    // stays in the list with a null image, which keeps the third assembly at index 2.
    ASSERT_EQ(m.GetAssemblyImageCount(), 3u);
    EXPECT_NE(m.GetAssemblyImage(0), nullptr);
    EXPECT_EQ(m.GetAssemblyImage(1), nullptr); // empty name
    EXPECT_EQ(m.GetAssemblyImageIndex(m.GetAssemblyImage(2)), 2);
    EXPECT_GE(TarvoEngine::UnhandledExceptionHandler::RegistrationCount(), 1);
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    EXPECT_EQ(c.engineImage, m.GetAssemblyImage(0));
    EXPECT_NE(c.int32, nullptr);
    ASSERT_NE(c.floatArray, nullptr);
    EXPECT_EQ(ScriptingArrayClassGetElementSize(c.floatArray), 4);
    EXPECT_FALSE(c.moveNext.IsNull());
    EXPECT_FALSE(c.dispose.IsNull());
    // Every common corlib class resolves.
    EXPECT_EQ(BridgeAfterLoadLog().find("Unable to find corlib type"), std::string::npos);
    EXPECT_NE(c.dateTime, nullptr);
    EXPECT_NE(c.iList, nullptr);
    EXPECT_NE(c.attributeUsageAttribute, nullptr);
}

TEST(ScriptManager, ClassLookupsByAssemblyNamespaceAndNestedName)
{
    ScriptRuntimeManager& m = BridgeWorld();
    struct Case
    {
        const char* assembly;
        const char* ns;
        const char* name;
        // Compared by address, so a hit must be the very type object; null marks a lookup that has
        // to fail.
        const qv::TypeInfo* expected;
    };
    const Case cases[] = {
        {"TarvoEngine.dll", "TarvoEngine", "Object", &TarvoEngine::Object::s_Type},
        {"TarvoEngine", "TarvoEngine", "GameBehaviour", &TarvoEngine::GameBehaviour::s_Type},
        {"mscorlib", "System", "String", &System::String::s_Type},
        {"mscorlib.dll", "System", "Int32", &qv::g_Int32Type},
        {"BridgeTest.dll", "BridgeTest", "Outer/Inner", &BridgeTest::Outer::Inner::s_Type},
        {"BridgeTest.dll", "BridgeTest", "Outer/Missing", nullptr},
        {"BridgeTest.dll", "BridgeTest", "Missing/Inner", nullptr},
        {"TarvoEngine.dll", "TarvoEngine", "object", nullptr},     // case-sensitive
        {"TarvoEngine.dll.dll", "TarvoEngine", "Object", nullptr}, // the reverse match does not hold
        {"BridgeTest.dll", "", "Inner", nullptr},                  // nested classes need their path
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.GetScriptingClass(c.assembly, c.ns, c.name), c.expected) << c.assembly << " " << c.name;
    // Without "/" the nested form is the plain lookup.
    EXPECT_EQ(m.GetScriptingClass("BridgeTest.dll", "BridgeTest", "Calls"),
              FindScriptingClass("BridgeTest.dll", "BridgeTest", "Calls"));
    // Outer/Inner resolves through the manager in the table above, yet not through this function,
    // so nested classes must be asked for there.
    EXPECT_EQ(FindScriptingClass("BridgeTest.dll", "BridgeTest", "Outer/Inner"), nullptr);

    // Captures from here on, so the two reporting helpers and the silent lookup are judged on the
    // same output. The silent one asks for Missing2, a name no other call uses, so its absence
    // from the log can be tied to that call.
    ConsoleCapture console;
    EXPECT_EQ(ScriptingClassNotFoundError("TarvoEngine.dll", "TarvoEngine", "Missing"), nullptr);
    EXPECT_TRUE(ScriptingMethodNotFoundError("TarvoEngine.dll", "TarvoEngine", "Object", "Nope").IsNull());
    EXPECT_EQ(FindScriptingClass("TarvoEngine.dll", "TarvoEngine", "Missing2"), nullptr); // silent
    EXPECT_TRUE(console.Contains("Unable to find type [TarvoEngine.dll]TarvoEngine.Missing"));
    EXPECT_TRUE(console.Contains("Unable to find method Nope in [TarvoEngine.dll]TarvoEngine.Object"));
    EXPECT_FALSE(console.Contains("Missing2"));
}

TEST(ScriptManager, MethodLookupFlags)
{
    BridgeWorld();
    ScriptingClassPtr calls = &BridgeTest::Calls::s_Type;
    ScriptingClassPtr base = &BridgeTest::Base::s_Type;
    struct Case
    {
        const char* name;
        int count;
        int flags;
        bool found;
    };
    // A count of -1 accepts any number of parameters, while 1 or 2 must match exactly: Twice takes
    // one, so 1 finds it and 2 does not. The flags then narrow the result further.
    const Case cases[] = {
        {"Inherited", -1, 0, true},                              // from the base
        {"Inherited", -1, kScriptingMethodThisClassOnly, false}, // this class only
        {"Twice", 1, 0, true},
        {"Twice", 2, 0, false},
        {"Twice", -1, kScriptingMethodNoArguments, false},
        {"StaticOne", -1, kScriptingMethodInstanceOnly, false},
        {"StaticOne", -1, kScriptingMethodStaticOnly, true},
        {"Twice", -1, kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly, false}, // both: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(!FindScriptingMethodWithFlags(calls, c.name, c.count, c.flags).IsNull(), c.found)
            << c.name << " " << c.flags;
    // The third argument is where the climb through base classes ends, and that class itself is
    // not searched: Inherited lives in Base, so a limit of Base misses it and a null limit reaches
    // it.
    EXPECT_TRUE(FindScriptingMethodUpTo("Inherited", calls, base).IsNull());
    EXPECT_FALSE(FindScriptingMethodUpTo("Inherited", calls, nullptr).IsNull());
    EXPECT_FALSE(FindScriptingMethodByNames("BridgeTest.dll", "BridgeTest", "Calls", "Twice").IsNull());
}

TEST(ScriptManager, ClassTablesMapNativeTypesToNearestManagedClass)
{
    ScriptRuntimeManager& m = BridgeWorld();
    EXPECT_EQ(m.GetScriptingClassForNativeType(TypeOf<Object>()), &TarvoEngine::Object::s_Type);
    EXPECT_EQ(m.GetScriptingClassForNativeType(TypeOf<Behaviour>()), &TarvoEngine::Behaviour::s_Type);
    // No managed class of their own: the nearest ancestor's.
    EXPECT_EQ(m.GetScriptingClassForNativeType(TypeOf<RecordingComponent>()), &TarvoEngine::Component::s_Type);
    EXPECT_EQ(m.GetScriptingClassForNativeType(TypeOf<TestAsset>()), &TarvoEngine::Object::s_Type);
    EXPECT_EQ(m.FindNativeTypeForClass(&TarvoEngine::Component::s_Type), TypeOf<Component>());
    EXPECT_EQ(m.FindNativeTypeForClass(&TarvoEngine::GameBehaviour::s_Type), FindTypeByName("GameBehaviour"));
    // Plain value types are paired too: Int32 gives the registered type named int. A class with no
    // counterpart, such as Calls, gives null.
    EXPECT_EQ(m.FindNativeTypeForClass(&qv::g_Int32Type), FindTypeByName("int"));
    EXPECT_EQ(m.FindNativeTypeForClass(&BridgeTest::Calls::s_Type), nullptr);
    // Strictly rising class addresses rule out both a wrong order and a duplicate class. The loop
    // starts at 1 because an entry is compared with the one before it.
    const dynamic_array<NativeTypeForClass>& pairs = m.GetNativeTypeByClass();
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(pairs[i - 1].klass, pairs[i].klass);
}

// The per-class cache answers as the tables do, from any thread, and a rebuild of the tables drops
// what it kept.
TEST(ScriptManager, CachedNativeTypesFollowTheClassTables)
{
    ScriptRuntimeManager& m = BridgeWorld();
    const qv::TypeInfo* classes[] = {&TarvoEngine::Component::s_Type,     &TarvoEngine::Behaviour::s_Type,
                                     &TarvoEngine::GameBehaviour::s_Type, &TarvoEngine::Object::s_Type,
                                     &BridgeTest::Calls::s_Type,          &qv::g_Int32Type};
    // Zero means nothing is kept. Clearing the entries makes the threads below start from misses
    // and race to fill the same slots.
    for (const qv::TypeInfo* k : classes)
        k->hostCache.store(0);
    constexpr int kThreads = 4;
    // Workers only count mismatches; the main thread asserts after the joins. 4 threads, 2000
    // rounds and 6 classes make 48000 comparisons, including Calls, whose right answer is null.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                    for (const qv::TypeInfo* k : classes)
                        wrong += FindNativeTypeForClassCached(k) != m.FindNativeTypeForClass(k) ? 1 : 0;
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(FindNativeTypeForClassCached(nullptr), nullptr);

    // A kept answer is what the next call gives, until the tables are rebuilt.
    const qv::TypeInfo* component = &TarvoEngine::Component::s_Type;
    const uint64_t kept = component->hostCache.load();
    ASSERT_NE(kept, 0u);
    // Forges an entry to prove that the kept value is used: the upper 32 bits stay as they were,
    // and the lower 32 take the index of Behaviour plus one, so an index of 7 would be stored as
    // 8. A lookup that went to the tables would still answer Component.
    component->hostCache.store((kept & ~uint64_t(0xffffffff)) | (TypeOf<Behaviour>()->runtimeTypeIndex + 1));
    EXPECT_EQ(FindNativeTypeForClassCached(component), TypeOf<Behaviour>());
    // The rebuild also removes the forged entry, which later tests in this process would otherwise
    // read. The answer is Component before and after, so the value checked last must differ in its
    // upper half.
    m.BuildClassTables();
    EXPECT_EQ(FindNativeTypeForClassCached(component), TypeOf<Component>());
    EXPECT_NE(component->hostCache.load(), kept);
}

TEST(ScriptManager, CoreClassTableHoldsTheEngineClassesAndHelpers)
{
    BridgeWorld();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.gameBehaviour, &TarvoEngine::GameBehaviour::s_Type);
    EXPECT_NE(core.waitForSeconds, nullptr);
    EXPECT_FALSE(core.extractStringFromExceptionInternal.IsNull());
    EXPECT_FALSE(core.getDefaultExecutionOrderFor.IsNull());
    EXPECT_EQ(core.vector3, &TarvoEngine::Vector3::s_Type);
    EXPECT_NE(core.bitStream, nullptr);
    EXPECT_NE(core.networkMessageInfo, nullptr);
    EXPECT_NE(core.networkPlayer, nullptr);
    EXPECT_NE(core.networkViewID, nullptr);
    EXPECT_EQ(core.exposedReference, nullptr); // optional and absent: no report
    EXPECT_EQ(BridgeAfterLoadLog().find("ExposedReference"), std::string::npos);
}

namespace
{
qv::Assembly* FailingAssembly()
{
    return nullptr;
}
const ManagedAssemblyEntry kBrokenAssemblies[] = {{"Broken.dll", &FailingAssembly}};
const EngineRegistrationLists kBrokenLists = {nullptr, 0, nullptr, 0, kBrokenAssemblies, 1};

// Exit code 3 is this helper's own mark for a start-up that returned false, distinct from the 1
// that the exiting variant ends with.
int StartWithBrokenAssembly()
{
    SetEngineRegistrationLists(&kBrokenLists);
    const char* argv[] = {"x"};
    return InitializeScriptingRuntime("", "", 1, argv) ? 0 : 3;
}

void StartOrExitWithBrokenAssembly()
{
    SetEngineRegistrationLists(&kBrokenLists);
    const char* argv[] = {"x"};
    InitializeScriptingRuntimeOrExit("", "", 1, argv);
    // Reached only when start-up succeeds; code 0 then fails the test, which expects 1.
    exit(0);
}
} // namespace

// A registration that fails makes the start-up fail, and the shell's step then ends the player.
TEST(ScriptManagerDeathTest, StartUpFailureIsReportedAndEndsThePlayer)
{
    EXPECT_EXIT(exit(StartWithBrokenAssembly()), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(StartOrExitWithBrokenAssembly(), ::testing::ExitedWithCode(1), "");
}

TEST(ScriptManagerDeathTest, FailureMessageIsPrinted)
{
    EXPECT_EXIT(
        {
            dup2(2, 1); // the message goes to stdout; the death test reads stderr
            ExitAfterScriptingRuntimeFailure();
        },
        ::testing::ExitedWithCode(1), "QORVEX intialization failed");
}

TEST(ScriptingRuntime, PendingFinalizersRunOnRequestOnly)
{
    BridgeWorld();
    const int before = BridgeTest::Finalized::s_Runs;
    for (int i = 0; i < 8; ++i)
        qv::New<BridgeTest::Finalized>();
    CollectScriptingGarbage();
    CollectScriptingGarbage();
    EXPECT_EQ(BridgeTest::Finalized::s_Runs, before); // never from the collector itself
    const int ran = RunPendingScriptingFinalizers();
    // How many of the eight objects the collector gives up is left open: one is enough, but the
    // returned number must equal the growth of the counter.
    EXPECT_GE(ran, 1);
    EXPECT_EQ(BridgeTest::Finalized::s_Runs - before, ran);
}

TEST(ScriptingRuntime, StringsKeepSurrogatePairsBothWays)
{
    BridgeWorld();
    // The character is four bytes in UTF-8 and two units in UTF-16: 0x1F600 - 0x10000 = 0xF600,
    // whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. With the two
    // letters that makes a length of 4. The z also ends the \x80 escape, as it is not a hex digit;
    // a letter from a to f would be read into it.
    const char* text = "a\xF0\x9F\x98\x80z"; // U+1F600 between two letters
    ScriptingStringPtr s = CreateScriptingString(text);
    ASSERT_EQ(ScriptingStringGetLength(s), 4);
    EXPECT_EQ(ScriptingStringGetChars(s)[1], 0xD83D);
    EXPECT_EQ(ScriptingStringGetChars(s)[2], 0xDE00);
    EXPECT_EQ(std::string(ScriptingStringObjectToCoreString(s).c_str()), text);
}
