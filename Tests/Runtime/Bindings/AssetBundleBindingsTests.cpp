// AssetBundleCreateRequest and AssetBundleRequest through their internal calls: the request
// completes a queued bundle load and answers the bundle's managed object; an asset request answers
// the loaded objects of the requested managed type.
#include "Managed/TarvoEngine/AssetBundles.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Scripting/AssetRequestOperation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/AssetBundleTestSupport.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace QueryTest;

namespace
{
// Evaluated during static initialization, before a test body can run. SetUp asserts the flag, so a
// failed registration stops each test of this fixture before its body.
const bool g_BundleClassForRequests = AddSuiteClassList(&RegisterClass_AssetBundle);

// Loads here have two owners: the test that created them with new, and the managed request, for
// which Request takes a second reference. AsyncOperation_InternalDestroy gives back the request's
// reference and Release the test's own, so a test needs both calls for each load it wraps this
// way.
class BundleRequests : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        ASSERT_TRUE(g_BundleClassForRequests);
    }
    void TearDown() override
    {
        // Operations still in the queue finish before their manager is released, and both steps
        // come before the base fixture takes its state down. This also covers a test that left
        // early at an ASSERT after queueing a load.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ReleasePreloadManager();
        QueryFixture::TearDown();
    }

    // The managed request over a queued (not yet integrated) load; it owns one reference.
    qv::Ref<TarvoEngine::AssetBundleCreateRequest> Request(AssetBundleLoadFromAsyncOperation* native)
    {
        qv::Ref<TarvoEngine::AssetBundleCreateRequest> request = qv::Cast<TarvoEngine::AssetBundleCreateRequest>(
            qv::NewUninit(&TarvoEngine::AssetBundleCreateRequest::s_Type));
        // Taken before the pointer is handed over, because AsyncOperation_InternalDestroy drops
        // one reference on the request's behalf. Without it that call would use up the creator's
        // reference, and the test's later Release would touch a freed operation.
        native->Retain();
        request->SetNativeOperation(reinterpret_cast<intptr_t>(native));
        return request;
    }

    TemporaryFolder m_Folder;
    // Declared before m_Installed, which is built from it; members are destroyed in reverse, so
    // the installation ends while the manager it refers to still exists.
    PathNamePersistentManager m_PM;
    ScopedPersistentManager m_Installed{m_PM};
};

// Nothing here pumps the preload manager between the two done checks, so it is get_assetBundle
// itself that carries the pending load to its end.
TEST_F(BundleRequests, TheRequestCompletesTheQueuedLoadAndAnswersTheBundle)
{
    const std::string path = m_Folder.Path("props.bundle");
    bundletest::WriteArchiveFile(path, {{"CAB-props", bundletest::MakeBundleFileBytes(bundletest::BundleRecipe())}});
    auto* native = new AssetBundleLoadFromAsyncOperation(path.c_str());
    // The archive is opened by hand before queueing. A result other than 0 ends the test here,
    // before the preload manager has seen the operation.
    ASSERT_EQ(0, native->OpenArchive(path.c_str(), 0));
    GetPreloadManager().AddToQueue(native);
    qv::Ref<TarvoEngine::AssetBundleCreateRequest> request = Request(native);
    request->DisableCompatibilityChecks();
    EXPECT_FALSE(native->IsDone());

    qv::Ref<TarvoEngine::Object> managed = request->get_assetBundle();
    EXPECT_TRUE(request->get_isDone());
    ASSERT_FALSE(managed.IsNull());
    // The wrapper's cached pointer is only known as an Object. The cast proves that the wrapper
    // stands for an AssetBundle, and the instance ID below proves that it is the one this load
    // produced.
    auto* bundle = dynamic_cast<AssetBundle*>(GetCachedNativePointer(managed.get()));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(native->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    EXPECT_STREQ("props", bundle->GetAssetBundleName().c_str());
    // Asked again: the same wrapper, nothing more to run.
    EXPECT_EQ(managed.get(), request->get_assetBundle().get());

    // The bundle goes first, while the operation that loaded it is still alive; then the request's
    // reference is dropped and last the creator's.
    bundle->Unload(true);
    TarvoEngine::icall::AsyncOperation_InternalDestroy(request);
    native->Release();
}

TEST_F(BundleRequests, FailedOrNeverQueuedLoadsAnswerNullAndAMissingOperationRaises)
{
    // A load that failed, and one nobody queued (which must not wait forever).
    auto* failed = new AssetBundleLoadFromAsyncOperation("missing");
    // Gives the operation its failure directly, with no file and no queue involved, so the getter
    // meets a load that already has a result.
    failed->SetResult(kAssetBundleLoadDecompressFailed);
    auto* idle = new AssetBundleLoadFromAsyncOperation("idle");
    for (AssetBundleLoadFromAsyncOperation* native : {failed, idle})
    {
        qv::Ref<TarvoEngine::AssetBundleCreateRequest> request = Request(native);
        EXPECT_TRUE(request->get_assetBundle().IsNull());
        TarvoEngine::icall::AsyncOperation_InternalDestroy(request);
        // One reference from new, plus one from Request, minus the one InternalDestroy dropped,
        // leaves 1: the getter neither leaked nor consumed a reference.
        EXPECT_EQ(1, native->GetRefCount());
        native->Release();
    }

    // Unlike the two loads above, this request was never given a native operation. That raises an
    // exception, whereas a load without a bundle answers null.
    qv::Ref<TarvoEngine::AssetBundleCreateRequest> empty = qv::New<TarvoEngine::AssetBundleCreateRequest>();
    EXPECT_EQ("NullReferenceException: GetRef",
              ManagedExceptionText(qv::Catch([&] { empty->get_assetBundle(); }).get()));
    EXPECT_EQ("NullReferenceException: GetRef",
              ManagedExceptionText(qv::Catch([&] { empty->DisableCompatibilityChecks(); }).get()));
}
TEST_F(BundleRequests, AssetRequestsAnswerTheLoadedObjectsOfTheRequestedTypeInLoadOrder)
{
    GameBehaviour* mover = AddScript(Make("a"), Mover::s_Type);
    GameBehaviour* target = AddScript(Make("b"), Target::s_Type);
    GameBehaviour* fast = AddScript(Make("c"), FastMover::s_Type);
    const int32_t gone = 0x7ffff0; // names no object
    // The unknown ID stands first on purpose: get_asset must pass over it and answer mover, and
    // get_allAssets must leave no null gap for it.
    const std::vector<int32_t> ids = {gone, mover->GetInstanceID(), target->GetInstanceID(), fast->GetInstanceID()};

    struct Case
    {
        const qv::TypeInfo* type;
        std::vector<Object*> expected;
    };
    // The IDs are the same in each case, so only the requested type decides. Mover takes mover and
    // fast but not target, Object takes the three live scripts, and Settings matches none.
    const Case cases[] = {
        {&Mover::s_Type, {mover, fast}}, // subclasses count
        {&TarvoEngine::Object::s_Type, {mover, target, fast}},
        {&Settings::s_Type, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->name);
        auto* native = new AssetRequestOperation(c.type);
        // The IDs are written straight into the operation, so no bundle is loaded and the test
        // covers only the lookup and the type filter.
        native->GetInstanceIDs() = ids;
        qv::Ref<TarvoEngine::AssetBundleRequest> request =
            qv::Cast<TarvoEngine::AssetBundleRequest>(qv::NewUninit(&TarvoEngine::AssetBundleRequest::s_Type));
        request->SetNativeOperation(reinterpret_cast<intptr_t>(native)); // takes the creator's reference

        qv::Ref<TarvoEngine::Object> first = request->get_asset();
        // Both sides fall back to nullptr, so the Settings case checks that no match gives a null
        // asset.
        EXPECT_EQ(c.expected.empty() ? nullptr : c.expected[0],
                  first.IsNull() ? nullptr : GetCachedNativePointer(first.get()));
        qv::Ref<System::Array> all = request->get_allAssets();
        // Even with no match the array itself must exist; the Settings case expects length 0, not
        // null.
        ASSERT_FALSE(all.IsNull());
        // The element type stays TarvoEngine::Object whatever type was asked for, so a request for
        // Mover does not answer a Mover array.
        EXPECT_EQ(&TarvoEngine::Object::s_Type, all->GetClass()->element);
        ASSERT_EQ(static_cast<int32_t>(c.expected.size()), all->Length());
        for (int32_t i = 0; i < all->Length(); ++i)
        {
            ScriptingObjectPtr element = GetScriptingArrayElementRef(all.get(), i);
            ASSERT_NE(nullptr, element);
            EXPECT_EQ(c.expected[i], GetCachedNativePointer(element));
        }
        // The only release in this loop: no Retain was made, so the request holds the sole
        // reference and a further Release would be one too many.
        TarvoEngine::icall::AsyncOperation_InternalDestroy(request);
    }

    qv::Ref<TarvoEngine::AssetBundleRequest> empty = qv::New<TarvoEngine::AssetBundleRequest>();
    EXPECT_EQ("NullReferenceException: GetRef", ManagedExceptionText(qv::Catch([&] { empty->get_asset(); }).get()));
    EXPECT_EQ("NullReferenceException: GetRef", ManagedExceptionText(qv::Catch([&] { empty->get_allAssets(); }).get()));
}
} // namespace
