/*
 * Exercises the link between native objects and their managed wrappers, and the helpers that raise
 * exceptions, schedule invokes and destroy objects. In the wrapper tests a native object is made
 * first and a wrapper requested for it; destroying or unloading the native side must then leave
 * the wrapper readable but without a native pointer. Errors are caught with qv::Catch and judged
 * by class and message, or read from the captured console where the call only reports.
 */
#include "Managed/TarvoEngine/Object.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
TestAsset* NewAsset()
{
    return static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Counts how often an object is cut from its file and answers every load or lookup with not found,
// so nothing can be brought back through these hooks during the test.
struct CountingPersistence final : ObjectPersistenceHooks
{
    int unpersist = 0;
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* FindLoadingThreadObject(int32_t) override { return nullptr; }
    Object* PreallocateObjectThreaded(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    bool InstanceIDToFileAndPathID(int32_t, int32_t*, int64_t*) override { return false; }
    bool FileAndPathIDToInstanceID(int32_t, int64_t, int32_t*) override { return false; }
    void MakeObjectUnpersistent(int32_t, int) override { unpersist++; }
};

// A null exception yields a marker text, so a missing exception shows up as a failed comparison
// and not as a crash.
std::string ExceptionMessage(ScriptingExceptionPtr e)
{
    return e ? static_cast<System::Exception*>(e)->get_Message()->ToUtf8() : std::string("<none>");
}
} // namespace

TEST(ScriptingWrappers, OneWrapperPerObjectReadAsDestroyedAfterwards)
{
    BridgeWorld();
    TestAsset* asset = NewAsset();
    ScriptingObjectPtr w = GetOrCreateScriptingWrapper(asset);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(w), &TarvoEngine::Object::s_Type);
    EXPECT_EQ(GetOrCreateScriptingWrapper(asset), w);
    EXPECT_EQ(GetCachedNativePointer(w), asset);
    const int32_t id = asset->GetInstanceID();
    EXPECT_EQ(GetInstanceIDFromScriptingObject(w), id);
    EXPECT_EQ(GetScriptingWrapperFromInstanceID(id), w);
    EXPECT_EQ(GetScriptingWrapperFromInstanceID(0), nullptr);
    // Taken while the wrapper exists: destroying the object must give back exactly one handle.
    const size_t handles = qv::LiveHandleCount();
    DestroySingleObject(asset);
    EXPECT_EQ(GetCachedNativePointer(w), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(w), 0);
    EXPECT_EQ(qv::LiveHandleCount(), handles - 1);
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
}

TEST(ScriptingWrappers, BehaviourGetsItsOwnClassAndOwnedRecordsKeepTheirObject)
{
    BridgeWorld();
    auto* b = static_cast<ScriptedComponent*>(
        Object::Produce(TypeOf<ScriptedComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(GetScriptingObjectClass(GetOrCreateScriptingWrapper(b)), &TarvoEngine::Behaviour::s_Type);
    DestroySingleObject(b);

    ScriptingGCHandle record;
    // The handle's own address serves as the native pointer of the owned object, and a filled
    // handle returns the same object again. After release it counts as empty, so the next request
    // builds a new object, which needs its own release.
    ScriptingObjectPtr owned = GetOrCreateOwnedScriptingObject(&record, &TarvoEngine::Object::s_Type);
    EXPECT_EQ(GetOrCreateOwnedScriptingObject(&record, &TarvoEngine::Object::s_Type), owned);
    EXPECT_EQ(static_cast<void*>(GetCachedNativePointer(owned)), static_cast<void*>(&record));
    ScriptingGCHandleRelease(record);
    EXPECT_NE(GetOrCreateOwnedScriptingObject(&record, &TarvoEngine::Object::s_Type), owned);
    ScriptingGCHandleRelease(record);
    EXPECT_EQ(GetOrCreateOwnedScriptingObject(nullptr, &TarvoEngine::Object::s_Type), nullptr);
}

TEST(ScriptingWrappers, StressTwoThreadsRaceForEachWrapper)
{
    BridgeWorld();
    constexpr int kObjects = 200;
    std::vector<TestAsset*> assets;
    for (int i = 0; i < kObjects; ++i)
        assets.push_back(NewAsset());
    std::vector<ScriptingObjectPtr> seen[2];
    std::atomic<int> ready{0};
    auto work = [&](int t)
    {
        // The thread is attached before it touches managed objects and detached before it ends.
        // The spin on ready holds the first thread until the second is attached too, so both enter
        // the loop at nearly the same time and collide on the same assets.
        ScriptingThreadAttach(GetScriptingRootDomain());
        ready++;
        while (ready.load() < 2)
        {
        }
        // A thread fills only its own vector, in asset order, so no lock is needed and index i
        // means the same asset in both.
        for (TestAsset* a : assets)
            seen[t].push_back(GetOrCreateScriptingWrapper(a));
        ScriptingThreadDetach(ScriptingThreadCurrent());
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (int i = 0; i < kObjects; ++i)
    {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i], seen[1][i]);
        EXPECT_EQ(GetCachedNativePointer(seen[0][i]), assets[i]);
    }
    for (TestAsset* asset : assets)
        DestroySingleObject(asset);
    for (int i = 0; i < kObjects; ++i)
        EXPECT_EQ(GetCachedNativePointer(seen[0][i]), nullptr);
}

TEST(ScriptingWrappers, UnloadTearsDownButKeepsTheFileBinding)
{
    BridgeWorld();
    CountingPersistence persistence;
    // Declared after persistence, so it is destroyed first and the hooks object outlives it.
    ScopedObjectPersistenceHooks scope(&persistence);
    TestAsset* asset = NewAsset();
    asset->SetIsPersistent(true);
    const int32_t id = asset->GetInstanceID();
    ScriptingObjectPtr w = GetOrCreateScriptingWrapper(asset);
    UnloadAssetFromScripting(asset);
    EXPECT_EQ(GetCachedNativePointer(w), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
    // The object is gone, but no unpersist call was made: its id stays tied to the file.
    EXPECT_EQ(persistence.unpersist, 0);

    ConsoleCapture console;
    TestAsset* sceneObject = NewAsset();
    UnloadAssetFromScripting(sceneObject);
    EXPECT_TRUE(console.Contains("UnloadAsset can only be used on assets;"));
    GameObject* go = MakeGameObject("go", true);
    // Marked persistent to get past the first refusal, which covers objects that are not assets;
    // the second refusal, for game objects, is then the one reported.
    go->SetIsPersistent(true);
    UnloadAssetFromScripting(go);
    EXPECT_TRUE(console.Contains("UnloadAsset may only be used on individual assets"));
    EXPECT_EQ(InstanceIDToObjectNoLoad(sceneObject->GetInstanceID()), sceneObject);
    go->SetIsPersistent(false);
    DestroyGameObjectTree(go);
    DestroySingleObject(sceneObject);
}

TEST(ScriptingChecks, RaisersCarryTheirClassAndCutMessages)
{
    BridgeWorld();
    std::string longText(6000, 'x');
    ScriptingExceptionPtr e = qv::Catch([&] { RaiseArgumentException("%s", longText.c_str()); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "ArgumentException");
    EXPECT_EQ(ExceptionMessage(e).size(), kScriptingExceptionMessageCapacity - 1);
    // A cut never splits a code point: each case ends a three-byte character at byte 5118, 5119
    // or 5120 (one byte is an ASCII filler each time).
    for (size_t filler : {5116u, 5117u, 5118u})
    {
        SCOPED_TRACE(filler);
        const std::string text = std::string(filler, 'x') + "\u20ac\u20ac";
        e = qv::Catch([&] { RaiseArgumentException("%s", text.c_str()); }).get();
        const std::string message = ExceptionMessage(e);
        // Room left after the filler, rounded down to whole three-byte characters: 3 to 5 spare
        // bytes keep one, 0 to 2 keep none. The filler must not exceed the capacity minus one, or
        // the unsigned subtraction wraps.
        const size_t kept = ((kScriptingExceptionMessageCapacity - 1) - filler) / 3 * 3;
        EXPECT_EQ(message, text.substr(0, filler + kept));
    }

    e = qv::Catch([] { RaiseTarvoException("bad %d", 3); }).get();
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "TarvoException");
    EXPECT_EQ(ExceptionMessage(e), "bad 3");
    e = qv::Catch([] { CheckArgumentNotNull(static_cast<ScriptingObjectPtr>(nullptr)); }).get();
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "NullReferenceException");
    EXPECT_EQ(ExceptionMessage(e), "(null)");
    e = qv::Catch([] { RaiseInvalidOperationException("state"); }).get();
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "InvalidOperationException");
    e = qv::Catch([] { RaiseArgumentNullException("value"); }).get();
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "ArgumentNullException");
    e = qv::Catch([] { RaiseNullReferenceException(nullptr); }).get();
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "NullReferenceException");
    // The value is tested against null and not followed, so 5, which is no usable address, passes.
    EXPECT_EQ(qv::Catch([] { CheckArgumentNotNull(intptr_t(5)); }).get(), nullptr);
}

TEST(ScriptingChecks, InvokeRatesAndCancelByName)
{
    BridgeWorld();
    TestAsset* target = NewAsset();
    ScriptingExceptionPtr e = qv::Catch([&] { ScheduleInvoke(target, "Tick", 1.0f, 0.000001f); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ExceptionMessage(e), "Invoke repeat rate has to be larger than 0.00001F)");
    // The limit itself is refused too, so a repeat rate must be above 0.00001. Zero is the
    // exception: it is accepted, and that call leaves the Tick which the checks below look for.
    EXPECT_NE(qv::Catch([&] { ScheduleInvoke(target, "Tick", 1.0f, 0.00001f); }).get(), nullptr);
    EXPECT_EQ(qv::Catch([&] { ScheduleInvoke(target, "Tick", 1.0f, 0.0f); }).get(), nullptr);
    ScheduleInvoke(target, "Tock", 1.0f, 0.5f);
    EXPECT_TRUE(IsInvoking(target, "Tick"));
    CancelInvoke(target, "Tick");
    EXPECT_FALSE(IsInvoking(target, "Tick"));
    EXPECT_TRUE(IsInvoking(target, "Tock"));
    EXPECT_TRUE(IsInvokingAny(target));
    CancelAllInvokes(target);
    EXPECT_FALSE(IsInvokingAny(target));
    DestroySingleObject(target);
}

TEST(ScriptingChecks, DestroyDisablesOnlyWhenAllowedAndOneLevelDown)
{
    BridgeWorld();
    GameObject* root = MakeGameObject("root", true);
    GameObject* child = MakeGameObject("child", true);
    GameObject* grandchild = MakeGameObject("grandchild", true);
    child->QueryTransform()->SetParent(root->QueryTransform());
    grandchild->QueryTransform()->SetParent(child->QueryTransform());
    auto* rootB = AddComponent<ScriptedComponent>(root);
    auto* childB = AddComponent<ScriptedComponent>(child);
    auto* grandB = AddComponent<ScriptedComponent>(grandchild);

    {
        // Refused: nothing is switched off.
        ConsoleCapture console;
        // This flag makes the call refuse with a message. The refusal has to come before any
        // component is switched off, so both stay enabled; the flag is cleared afterwards for the
        // real destruction.
        root->SetHideFlags(64);
        DestroyObjectFromScripting(root->GetInstanceID(), 0.0f);
        EXPECT_TRUE(console.Contains("is not allowed at this time"));
        EXPECT_TRUE(rootB->GetEnabled());
        EXPECT_TRUE(childB->GetEnabled());
        root->SetHideFlags(0);
    }
    // The id is saved because root dangles once the queue has run, and the last check still has to
    // ask for it.
    const int32_t rootID = root->GetInstanceID();
    const size_t calls = GetDelayedCallManager().GetCallCount();
    // Even a delay of zero only queues the destruction, so the objects can still be read and one
    // more call is waiting. Until it runs, the root and its direct child are disabled and the
    // grandchild is not.
    DestroyObjectFromScripting(root->GetInstanceID(), 0.0f);
    EXPECT_FALSE(rootB->GetEnabled());
    EXPECT_FALSE(childB->GetEnabled());
    EXPECT_TRUE(grandB->GetEnabled());
    EXPECT_EQ(GetDelayedCallManager().GetCallCount(), calls + 1);
    GetDelayedCallManager().ClearAll(); // runs the destruction
    EXPECT_EQ(InstanceIDToObjectNoLoad(rootID), nullptr);
}
