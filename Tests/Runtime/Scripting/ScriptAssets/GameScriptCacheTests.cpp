/*
 * Checks the per-class script cache: which methods land in which message slots, what is logged for
 * rejected ones, how classes are sorted into kinds, and how long a cache lives. Tests ask for the
 * cache of a prepared test class, then compare its slots with methods looked up by name or search
 * the captured console text. The caches sit in one global map, so the fixture empties it after
 * each test. Lifetime tests count releases through a command-list hook, and registration and
 * callback tests undo their global changes themselves.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
class ScriptCacheTest : public ScriptAssetFixture
{
  protected:
    // A class that is already in the map gets its existing cache back, without new validation or
    // log output, so leftovers would change later tests. The count also catches a test that ends
    // with entries the clear does not remove.
    void TearDown() override
    {
        ClearScriptCaches();
        EXPECT_EQ(0u, GetScriptCacheCount());
    }
    // Compares names exactly and returns the first match. Without a match the result is a null
    // method, the same value an empty slot has, so the name must exist in the class asked for.
    static ScriptingMethodPtr MethodOf(const qv::TypeInfo& klass, const char* name)
    {
        ScriptingList<ScriptingMethodPtr> methods;
        ScriptingClassGetMethods(&klass, methods);
        for (ScriptingMethodPtr m : methods)
            if (strcmp(ScriptingMethodGetName(m), name) == 0)
                return m;
        return ScriptingMethodPtr();
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // The search resumes one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa", at 0 and at 1.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// Atomic because the stress test can trigger the release hook from a worker thread.
std::atomic<int> g_FreedLists{0};
// Deletes what it gets as an int, so lists published while this hook is installed must come from
// new int.
void CountFreedLists(void* lists)
{
    ++g_FreedLists;
    delete static_cast<int*>(lists);
}

// Installs the command-list release hook for one test.
struct ScopedCommandListRelease
{
    // The counter is reset first, so each test can expect absolute numbers.
    ScopedCommandListRelease()
    {
        g_FreedLists = 0;
        SetScriptCommandListRelease(&CountFreedLists);
    }
    // Runs at the end of the test body, before TearDown clears the map. Frees made by TearDown are
    // therefore not counted, and the counter has to be checked inside the body.
    ~ScopedCommandListRelease() { SetScriptCommandListRelease(nullptr); }
};
} // namespace

TEST_F(ScriptCacheTest, EverySignatureRuleLogsItsTextAndLeavesTheSlotEmpty)
{
    // The capture has to exist before the cache is requested, because the signature checks log
    // while the cache is being built.
    ConsoleCapture capture;
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Faulty::s_Type, nullptr, 0);
    const std::string log = capture.Text();
    ASSERT_EQ(kScriptTypeBehaviour, cache->scriptType);

    // The texts are matched character for character, including the differing forms "Script error
    // (", "Script error(" and "Script error:", so a change in spacing fails the test.
    const char* const expected[] = {
        "Script error (Faulty): Update() can not take parameters.",
        "Script error (Faulty): Awake() can not be a coroutine.",
        "Script error (Faulty): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
        "ignored.",
        "Script error(Faulty): OnNetworkInstantiate.\nThe function parameters have to be of type: "
        "NetworkMessageInfo.\nThe function will be ignored.",
        "Script error(Faulty): OnSerializeNetworkView.\nThe function parameters have to be of type: BitStream and "
        "NetworkMessageInfo.\nThe function will be ignored.",
        "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\nThe message will be "
        "ignored.",
        "Script error: OnApplicationPause\nThis message parameter has to be of type: bool\nThe message will be "
        "ignored.",
        "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnTriggerExit\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    for (const char* text : expected)
        EXPECT_EQ(1u, Count(log, text)) << text << "\n--- log:\n" << log;
    // Nine texts are expected once each, and a total of nine "Script error" hits shows there is no
    // tenth message. The file name count shows that each one also names its source file.
    EXPECT_EQ(std::size(expected), Count(log, "Script error")) << log;
    EXPECT_EQ(std::size(expected), Count(log, "Filename: Runtime/Scripting/GameScriptCache")) << log;
    EXPECT_EQ(std::string::npos, log.find("Main()")) << "a coroutine Main is dropped from slot 6 silently";

    for (int slot : {kScriptMessageUpdate, kScriptMessageAwake, kScriptMessageMain, kScriptMessageOnRenderImage,
                     kScriptMessageOnNetworkInstantiate, kScriptMessageOnSerializeNetworkView})
        EXPECT_TRUE(cache->GetMethod(slot).IsNull()) << slot;
    // Dropping the coroutine from the ordinary Main slot loses nothing: the method is kept in the
    // slot for coroutine Main, which is why no error is logged.
    EXPECT_EQ(MethodOf(ScriptAssetTest::Faulty::s_Type, "Main"), cache->GetMethod(kScriptMessageCoroutineMain));
    for (const MessageDescriptor* m : {&kOnTriggerEnter, &kOnApplicationPause, &kOnApplicationQuit, &kOnTriggerExit})
        EXPECT_TRUE(cache->GetEngineMessageMethod(m->messageID).IsNull()) << m->name;
}

TEST_F(ScriptCacheTest, AcceptedMethodsFillTheirSlots)
{
    ConsoleCapture capture;
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Mover::s_Type, nullptr, 0);
    const std::string log = capture.Text();
    EXPECT_EQ(std::string::npos, log.find("Script error")) << log;
    // Deprecation only warns, once per cache built; the method still gets its slot, as checked
    // further down.
    EXPECT_EQ(1u, Count(log, "OnLevelWasLoaded was found on Mover\nThis message has been deprecated and will be "
                             "removed in a later version of Tarvo.\nAdd a delegate to SceneManager.sceneLoaded "
                             "instead to get notifications after scene loading has completed"))
        << log;

    // One array serves both groups, with a slot for each script message plus one for each engine
    // message. Its size therefore depends on how many engine messages are registered.
    ASSERT_EQ(kScriptMessageCount + GetMessageCount(), cache->methods.size());
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "Update"), cache->GetMethod(kScriptMessageUpdate));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "Awake"), cache->GetMethod(kScriptMessageAwake));
    // A coroutine Start: slot 11 only, without a message.
    EXPECT_TRUE(cache->GetMethod(kScriptMessageStart).IsNull());
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "Start"), cache->GetMethod(kScriptMessageCoroutineStart));
    // A base class of the expected parameter class, the float array and int, one BitStream.
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnRenderImage"), cache->GetMethod(kScriptMessageOnRenderImage));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnAudioFilterRead"),
              cache->GetMethod(kScriptMessageOnAudioFilterRead));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnSerializeNetworkView"),
              cache->GetMethod(kScriptMessageOnSerializeNetworkView));
    // Inherited from the engine's base class; a static method is never a message.
    EXPECT_EQ(MethodOf(ScriptAssetTest::GameBehaviour::s_Type, "OnValidate"),
              cache->GetMethod(kScriptMessageOnValidate));
    EXPECT_TRUE(cache->GetMethod(kScriptMessageOnGUI).IsNull());
    // Engine messages: a derived engine class, a mapped value type, the deprecated message kept.
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnTriggerEnter"),
              cache->GetEngineMessageMethod(kOnTriggerEnter.messageID));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnApplicationPause"),
              cache->GetEngineMessageMethod(kOnApplicationPause.messageID));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Mover::s_Type, "OnLevelWasLoaded"),
              cache->GetEngineMessageMethod(kOnLevelWasLoaded.messageID));
    // Both ends are bounds-checked: -1 and size(), the first index past the array, give a null
    // method instead of reading outside it.
    EXPECT_TRUE(cache->GetMethod(-1).IsNull());
    EXPECT_TRUE(cache->GetMethod(int(cache->methods.size())).IsNull());
}

TEST_F(ScriptCacheTest, SystemObjectParametersAreAcceptedForMessagesAndCheckers)
{
    ConsoleCapture capture;
    // Covers three expected parameter kinds with one class: an engine class for OnTriggerEnter, a
    // bool for OnApplicationPause, and the separate signature check behind OnRenderImage.
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::AnyParameter::s_Type, nullptr, 0);
    EXPECT_EQ(std::string::npos, capture.Text().find("Script error")) << capture.Text();
    EXPECT_FALSE(cache->GetEngineMessageMethod(kOnTriggerEnter.messageID).IsNull());
    EXPECT_FALSE(cache->GetEngineMessageMethod(kOnApplicationPause.messageID).IsNull());
    EXPECT_FALSE(cache->GetMethod(kScriptMessageOnRenderImage).IsNull());
}

TEST_F(ScriptCacheTest, DerivedMethodReplacesTheBaseMethodOfTheSameName)
{
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Derived::s_Type, nullptr, 0);
    // Awake exists on both levels and the derived one wins, while OnEnable is taken from the base
    // class because slots are filled from the whole inheritance chain.
    EXPECT_EQ(MethodOf(ScriptAssetTest::Derived::s_Type, "Awake"), cache->GetMethod(kScriptMessageAwake));
    EXPECT_EQ(MethodOf(ScriptAssetTest::Base::s_Type, "OnEnable"), cache->GetMethod(kScriptMessageOnEnable));
}

TEST_F(ScriptCacheTest, KindsOfClasses)
{
    struct Case
    {
        const qv::TypeInfo* klass;
        int32_t kind;
    } cases[] = {
        {nullptr, kScriptTypeMissing},
        {&ScriptAssetTest::AbstractScript::s_Type, kScriptTypeAbstract},
        {&System::Collections::IEnumerator::s_Type, kScriptTypeAbstract},
        {&ScriptAssetTest::GenericScript::s_Type, kScriptTypeGeneric},
        {&ScriptAssetTest::Plain::s_Type, kScriptTypeNotDerived},
        {&ScriptAssetTest::Settings::s_Type, kScriptTypeScriptableObject},
        {&ScriptAssetTest::Base::s_Type, kScriptTypeBehaviour},
    };
    // An interface such as IEnumerator is reported as abstract here, and a null class as missing.
    // Even unusable classes get a cache that can be found again, so asking twice does not repeat
    // the classification.
    for (const Case& c : cases)
    {
        GameScriptCache* cache = GetOrCreateScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(c.kind, cache->scriptType) << (c.klass ? c.klass->name : "null");
        // Negative kinds mark classes that cannot be scripts; their method array stays empty, so
        // slot lookups on them rely on the bounds check.
        EXPECT_EQ(c.kind < 0, cache->methods.empty()) << (c.klass ? c.klass->name : "null");
        // The key is the bitwise complement of the class pointer. A null class therefore has the
        // key 0xFFFFFFFFFFFFFFFF, not 0.
        EXPECT_EQ(~uint64_t(reinterpret_cast<uintptr_t>(c.klass)), cache->key);
        EXPECT_EQ(cache, FindScriptCache(c.klass));
    }
    EXPECT_EQ(std::size(cases), GetScriptCacheCount());
}

TEST_F(ScriptCacheTest, ExecutionOrderComesFromTheAssetOrTheEngineDefault)
{
    // An order of 0 means the asset sets none, so the engine's default for the class is asked:
    // -100 for Early.
    EXPECT_EQ(-100, GetOrCreateScriptCache(&ScriptAssetTest::Early::s_Type, nullptr, 0)->executionOrder);
    EXPECT_EQ(0, GetOrCreateScriptCache(&ScriptAssetTest::Throws::s_Type, nullptr, 0)->executionOrder)
        << "a throwing default is 0";
    // A non-zero order wins and also overwrites that of an existing cache: 25 is stored, 0 changes
    // nothing, and -5 then replaces 25. The same cache object is updated, so earlier pointers see
    // the new value.
    GameScriptCache* ordered = GetOrCreateScriptCache(&ScriptAssetTest::Mover::s_Type, nullptr, 25);
    EXPECT_EQ(25, ordered->executionOrder);
    EXPECT_EQ(ordered, GetOrCreateScriptCache(&ScriptAssetTest::Mover::s_Type, nullptr, 0));
    EXPECT_EQ(25, ordered->executionOrder) << "0 leaves an existing cache's order";
    GetOrCreateScriptCache(&ScriptAssetTest::Mover::s_Type, nullptr, -5);
    EXPECT_EQ(-5, ordered->executionOrder);
}

TEST_F(ScriptCacheTest, OneCachePerClassLivesAsLongAsItsHoldersAndFreesItsCommandLists)
{
    ScopedCommandListRelease release;
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0);
    // The single reference belongs to the map, so a fresh cache stays alive without any holder.
    EXPECT_EQ(1, cache->refCount.load());
    cache->AddRef();
    cache->AddRef();
    EXPECT_EQ(cache, GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0));
    EXPECT_EQ(1u, GetScriptCacheCount());
    int* lists = new int(7);
    // A successful publish hands the lists to the cache, which gives them to the release hook when
    // it is freed. A refused pointer stays with the caller, which is why the address of a local
    // can be passed below.
    EXPECT_TRUE(cache->PublishCommandLists(lists));
    int other = 0;
    EXPECT_FALSE(cache->PublishCommandLists(&other)) << "the first published lists stay";

    // With the map's reference and two holders the count is 3. This release brings it to 2, so the
    // cache and its lists must still be there.
    cache->Release();
    EXPECT_EQ(cache, FindScriptCache(&ScriptAssetTest::Base::s_Type)) << "one holder left";
    EXPECT_EQ(0, g_FreedLists.load());
    // After this call the pointer is dangling; only lookups by class and the counter may be used
    // from here on.
    cache->Release(); // the last holder: the map's entry goes too
    EXPECT_EQ(nullptr, FindScriptCache(&ScriptAssetTest::Base::s_Type));
    EXPECT_EQ(1, g_FreedLists.load());
}

TEST_F(ScriptCacheTest, ClearingTheMapKeepsHeldCachesUntilTheirLastRelease)
{
    ScopedCommandListRelease release;
    GameScriptCache* held = GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0);
    held->AddRef();
    held->PublishCommandLists(new int(1));
    GameScriptCache* unheld = GetOrCreateScriptCache(&ScriptAssetTest::Derived::s_Type, nullptr, 0);
    unheld->PublishCommandLists(new int(2));
    // Clearing drops just the map's references: "held" goes from 2 to 1 and survives, "unheld"
    // goes from 1 to 0 and is freed with its lists.
    ClearScriptCaches();
    EXPECT_EQ(1, g_FreedLists.load()) << "the cache nobody held went with the map";
    EXPECT_EQ(1, held->refCount.load());
    EXPECT_EQ(kScriptTypeBehaviour, held->scriptType);
    held->AddRef(); // a new holder enters it into the map again
    EXPECT_EQ(held, FindScriptCache(&ScriptAssetTest::Base::s_Type));
    // Two holds exist by now, the one from before the clear and the new one, so it takes two
    // releases to free the cache and remove its entry again. The counter then stands at 2, one for
    // each class.
    held->Release();
    held->Release();
    EXPECT_EQ(2, g_FreedLists.load());
    EXPECT_EQ(nullptr, FindScriptCache(&ScriptAssetTest::Base::s_Type));
}

TEST_F(ScriptCacheTest, StressConcurrentReferencesFreeTheCacheExactlyOnce)
{
    ScopedCommandListRelease release;
    for (int round = 0; round < 20; ++round)
    {
        GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0);
        cache->PublishCommandLists(new int(round));
        constexpr int kThreads = 4;
        constexpr int kHoldsPerThread = 200;
        // All 4 * 200 = 800 holds are taken before the threads start. A thread thus still owns a
        // hold each time it calls AddRef, and the cache cannot vanish under it.
        for (int i = 0; i < kThreads * kHoldsPerThread; ++i)
            cache->AddRef();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [cache]
                {
                    for (int i = 0; i < kHoldsPerThread; ++i)
                    {
                        // Each pass adds one reference and drops two, a net loss of one. After 200
                        // passes a thread has used up its share, and the last release among all
                        // threads frees the cache.
                        cache->AddRef();
                        cache->Release();
                        cache->Release(); // one of the holds taken above
                    }
                });
        // Both the counter and the map are read only after the joins, when no release can still be
        // running. The cache pointer itself is no longer valid by then.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(round + 1, g_FreedLists.load()) << "the last release freed it, once";
        EXPECT_EQ(nullptr, FindScriptCache(&ScriptAssetTest::Base::s_Type));
    }
}

TEST_F(ScriptCacheTest, FreeSlotsAreFilledAtStartUpAndOnlyThere)
{
    ConsoleCapture capture;
    // Registration is refused for a slot with a built-in message and for indexes outside the
    // script slots, here the count itself and -1.
    EXPECT_FALSE(RegisterScriptMessage(kScriptMessageOnDidApplyAnimationProperties, nullptr, "OnStateEnter"));
    EXPECT_FALSE(RegisterScriptMessage(kScriptMessageCount, nullptr, "OnStateEnter"));
    EXPECT_FALSE(RegisterScriptMessage(-1, nullptr, "OnStateEnter"));
    EXPECT_NE(std::string::npos, capture.Text().find("Script message slot 21 cannot be registered"));
    EXPECT_STREQ("Update", GetScriptMessageName(kScriptMessageUpdate));
    // The coroutine slot shares its method name with the ordinary Start slot, so a name alone does
    // not identify a slot.
    EXPECT_STREQ("Start", GetScriptMessageName(kScriptMessageCoroutineStart));
    EXPECT_EQ(nullptr, GetScriptMessageName(kScriptMessageFirstFreeSlot));

    // Static so that the lambda can count without a capture and still convert to a plain function
    // pointer. It is reset because its value outlives one run of the test.
    static int s_Checks;
    s_Checks = 0;
    auto accept = [](ScriptingMethodPtr, ScriptingClassPtr, Object*)
    {
        ++s_Checks;
        return true;
    };
    auto reject = [](ScriptingMethodPtr, ScriptingClassPtr, Object*) { return false; };
    // Two slots may watch the same method name: OnEnable and Awake already have built-in slots,
    // and these registrations come on top of them.
    ASSERT_TRUE(RegisterScriptMessage(22, accept, "OnEnable"));
    ASSERT_TRUE(RegisterScriptMessage(23, reject, "Awake"));
    // Slots are filled when a cache is built, so the registrations have to come before this call.
    GameScriptCache* cache = GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0);
    // Registering null empties the slots again for later tests. The cache keeps what it resolved,
    // so it can still be checked afterwards.
    RegisterScriptMessage(22, nullptr, nullptr);
    RegisterScriptMessage(23, nullptr, nullptr);
    EXPECT_EQ(1, s_Checks);
    EXPECT_EQ(MethodOf(ScriptAssetTest::Base::s_Type, "OnEnable"), cache->GetMethod(22));
    EXPECT_TRUE(cache->GetMethod(23).IsNull());
    EXPECT_EQ(nullptr, GetScriptMessageName(22));
}

TEST_F(ScriptCacheTest, CreatedCachesGoThroughTheCreationCallbacks)
{
    // Has no capture, so it converts to the same function pointer both times, which lets
    // Unregister find what Register stored.
    auto mark = [](void* c)
    {
        GameScriptCache* cache = static_cast<GameScriptCache*>(c);
        cache->isStateMachineBehaviour = cache->klass == &ScriptAssetTest::Derived::s_Type;
        cache->sharedBetweenAnimators = true;
    };
    GetGlobalCallbacks().scriptClassMethodsResolved.Register(mark);
    GameScriptCache* derived = GetOrCreateScriptCache(&ScriptAssetTest::Derived::s_Type, nullptr, 0);
    GameScriptCache* other = GetOrCreateScriptCache(&ScriptAssetTest::Base::s_Type, nullptr, 0);
    GameScriptCache* invalid = GetOrCreateScriptCache(&ScriptAssetTest::Plain::s_Type, nullptr, 0);
    // Unregistered before the checks, since the callback list is global and would otherwise mark
    // caches built by later tests.
    GetGlobalCallbacks().scriptClassMethodsResolved.Unregister(mark);
    EXPECT_TRUE(derived->isStateMachineBehaviour);
    EXPECT_FALSE(other->isStateMachineBehaviour);
    EXPECT_TRUE(other->sharedBetweenAnimators);
    EXPECT_FALSE(invalid->sharedBetweenAnimators) << "a class that cannot be a script ends before the callbacks";
}

TEST(ScriptValidation, TextOfEveryKind)
{
    struct Case
    {
        int kind;
        const char* name;
        const char* text;
    } cases[] = {
        {-7, "Mover", "The referenced script on this Behaviour is missing!"},
        {-6, "Gen", "The class named 'Gen' is generic. Generic GameBehaviours are not supported!"},
        {-5, "IFace", "The class named 'IFace' is an interface. The script can't be an interface!"},
        {-4, "Abs", "The class named 'Abs' is abstract. The script class can't be abstract!"},
        {-3, "Gone", "The class named 'Gone' does not exist!"},
        {-2, "Plain", "The class named 'Plain' is not derived from GameBehaviour or ScriptableObject!"},
        {-1, "", "The class named 'Unknown' is not yet initialized!"},
        {-1, nullptr, "The class named 'Unknown' is not yet initialized!"},
        {0, "Mover", ""},
        {1, "Mover", ""},
        {-8, "Mover", ""},
    };
    // An empty and a null name both read as 'Unknown'. Valid kinds and the out-of-range -8 give an
    // empty text, so an empty result alone does not prove that a class is usable.
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, ValidateScriptClass(c.kind, c.name).c_str()) << c.kind;
    // The loop runs one step past the known kinds on both sides: only 0, 1 and 2 are valid, while
    // -1 and 3 are the nearest values that must fail.
    for (int kind = -8; kind <= 3; ++kind)
        EXPECT_EQ(kind >= 0 && kind <= 2, IsValidScriptType(kind)) << kind;
}
