// Canvas, CanvasGroup and CanvasRenderer as a script uses them: the root's values through nested
// canvases, the sorting order cut to 16 bits, the render order of a nested canvas, NaN refused or
// mended, refused material indices and counts, the will-render event (also under four threads) and
// the conversions between UIVertex lists and attribute lists, refused lists changing nothing.
#include "Managed/TarvoEngine/UI.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// A namespace-scope initializer runs before main, so the class registration is in the suite's list
// before a test starts. The bool exists only to give the call a place to run.
const bool s_UIClasses = AddSuiteClassList(&RegisterUIClasses);

// The scripts' canvas and rect-transform hooks for one scope.
struct UIScriptHooks
{
    UIScriptHooks() { InstallUIScriptingHooks(); }
    // Clearing the hooks in the destructor covers early exits too: a failed ASSERT returns from
    // the test body, and the hooks are still set back to null before the next test.
    ~UIScriptHooks()
    {
        SetCanvasWillRenderScriptHook(nullptr);
        SetRectTransformReapplyHook(nullptr);
    }
};

class ManagedCanvases : public QueryFixture
{
  protected:
    // Attaches a Native component to the object, hands the raw pointer back through the out
    // parameter, and returns the script wrapper for that same component. A test can therefore
    // write on one side and read on the other. The static_cast relies on AddComponent returning an
    // object of exactly the type asked for.
    template <typename Managed, typename Native> qv::Ref<Managed> Add(GameObject* go, Native** native)
    {
        *native = static_cast<Native*>(AddComponent(*go, ::TypeOf<Native>()));
        return qv::AsObject<Managed>(GetOrCreateScriptingWrapper(*native));
    }
};
} // namespace

TEST_F(ManagedCanvases, NestedCanvasesReadTheRootAndSortOnlyWhenTheyOverride)
{
    GameObject* rootObject = Make("Root");
    Canvas* root = nullptr;
    qv::Ref<TarvoEngine::Canvas> managedRoot = Add<TarvoEngine::Canvas>(rootObject, &root);
    GameObject* nestedObject = Make("Nested", true, rootObject);
    Canvas* nested = nullptr;
    qv::Ref<TarvoEngine::Canvas> managedNested = Add<TarvoEngine::Canvas>(nestedObject, &nested);
    // The inheritance checks below mean nothing unless the nested canvas is linked to this root,
    // so a failure here ends the test.
    ASSERT_EQ(root, nested->GetParentCanvas());

    EXPECT_TRUE(managedRoot->get_isRootCanvas());
    EXPECT_FALSE(managedNested->get_isRootCanvas());
    EXPECT_EQ(managedRoot.get(), managedNested->get_rootCanvas().get());
    EXPECT_TRUE(managedNested->get_worldCamera().IsNull());
    // A nested canvas that does not override sorting reports the size of the top-level list, which
    // is one past its last index. With a single root in the list, for example, the nested canvas
    // would report 1.
    const int32_t topLevel = static_cast<int32_t>(GetCanvasManagerPtr()->GetTopLevel().size());
    EXPECT_EQ(topLevel, managedNested->get_renderOrder()) << "not in the top-level list";

    // The write goes through the nested canvas and is read from the root, which shows that the
    // setter forwards upwards and not just the getter.
    managedNested->set_scaleFactor(2.5f);
    EXPECT_EQ(2.5f, managedRoot->get_scaleFactor()) << "the root's";
    // A refused NaN leaves the value already there: the scale stays at the 2.5 written above, and
    // the reference pixels stay at 100, the value the canvas started with, since nothing here has
    // set them.
    managedNested->set_scaleFactor(std::numeric_limits<float>::quiet_NaN());
    managedNested->set_referencePixelsPerUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(2.5f, managedNested->get_scaleFactor());
    EXPECT_EQ(100.0f, managedNested->get_referencePixelsPerUnit());

    // Keeping the low 16 bits of 70000 gives 70000 - 65536 = 4464, and the nested canvas reads
    // that inherited value.
    managedRoot->set_sortingOrder(70000);
    EXPECT_EQ(static_cast<int16_t>(70000), managedNested->get_sortingOrder()) << "cut to 16 bits, inherited";
    // The same write is made before and after override is switched on. The first must leave the
    // inherited 4464 visible; only the second may show 3.
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(static_cast<int16_t>(70000), managedNested->get_sortingOrder()) << "ignored without override";
    managedNested->set_overrideSorting(true);
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(3, managedNested->get_sortingOrder());
    // With override on, the nested canvas has a place of its own among the top-level ones, so its
    // order is a valid index below the list size. The size is read again here because the earlier
    // count was taken before the override.
    EXPECT_LT(managedNested->get_renderOrder(), static_cast<int32_t>(GetCanvasManagerPtr()->GetTopLevel().size()));
}

TEST_F(ManagedCanvases, GroupAlphaFromScriptsIsClampedAndNaNStoresZero)
{
    CanvasGroup* native = nullptr;
    qv::Ref<TarvoEngine::CanvasGroup> group = Add<TarvoEngine::CanvasGroup>(Make("Group"), &native);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
    // One value above the range, one below and one NaN. NaN needs its own case because every
    // ordered comparison with it is false, so a clamp built from plain comparisons could let it
    // through.
    for (const auto& [written, stored] :
         {std::pair{1.5f, 1.0f}, std::pair{-2.0f, 0.0f}, std::pair{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
    {
        group->set_alpha(written);
        EXPECT_EQ(stored, group->get_alpha()) << written;
    }
}

TEST_F(ManagedCanvases, RendererColourMaterialsAndRefusedIndices)
{
    CanvasRenderer* native = nullptr;
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = Add<TarvoEngine::CanvasRenderer>(Make("Element"), &native);
    renderer->SetColor(TarvoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(0.75f, renderer->GetColor().b);
    // A count of 2 makes 0 and 1 the valid indices, so the loop below tries the first index past
    // the end, the one just before the start and the most negative int.
    renderer->set_materialCount(2);
    EXPECT_EQ(2, renderer->get_materialCount());
    for (const int32_t index : {-1, 2, std::numeric_limits<int32_t>::min()})
    {
        // A new capture for each index keeps the message of an earlier refusal from satisfying a
        // later check.
        ConsoleCapture console;
        renderer->SetMaterial(nullptr, index);
        EXPECT_NE(std::string::npos, console.Text().find("Failed setting material. Index is out of bounds.")) << index;
    }
    {
        ConsoleCapture console;
        // Pop materials have a count of their own. Setting it to 1 makes index 0 valid, so -1 is
        // refused for being negative and not because there are no slots. It goes back to 0
        // afterwards, which the next block relies on.
        renderer->set_popMaterialCount(1);
        renderer->SetPopMaterial(nullptr, -1);
        EXPECT_NE(std::string::npos, console.Text().find("Failed setting material. Index is out of bounds."));
        renderer->set_popMaterialCount(0);
    }
    {
        ConsoleCapture console;
        // A negative count must leave the old one in place: 2 for materials and 0 for pop
        // materials, the values left by the steps above.
        renderer->set_materialCount(-1);
        renderer->set_popMaterialCount(-1);
        EXPECT_EQ(2, renderer->get_materialCount());
        EXPECT_EQ(0, native->GetPopMaterialCount());
    }
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    EXPECT_EQ(-1, renderer->get_absoluteDepth()) << "no instruction yet";
    // Clear drops the two material slots that survived the refused calls.
    renderer->Clear();
    EXPECT_EQ(0, renderer->get_materialCount());
}

TEST_F(ManagedCanvases, WillRenderCanvasesRunsOnceBeforeTheBatchesAndAThrowingHandlerIsLogged)
{
    GameObject* go = Make("Root");
    Canvas* canvas = nullptr;
    Add<TarvoEngine::Canvas>(go, &canvas);
    // Static locals can be used in a lambda without being captured. They outlive the test, so both
    // are assigned again on each run before the handler can read them.
    static Canvas* s_Canvas = nullptr;
    static std::vector<uint16_t> s_FlagsSeen;
    s_Canvas = canvas;
    s_FlagsSeen.clear();
    UIScriptHooks hooks;
    using Handler = TarvoEngine::Canvas::WillRenderCanvases;
    // The handler stores the canvas flags as they are at the moment it runs. Comparing them with
    // the flags after the prepare call shows which came first, the event or the rebuild.
    qv::Ref<Handler> record =
        qv::MakeDelegateFromLambda<Handler>([] { s_FlagsSeen.push_back(s_Canvas->GetRenderData().flags); });
    TarvoEngine::Canvas::add_willRenderCanvases(record);
    PrepareCanvasesForRender();
    // One entry means one call. This has to be an ASSERT because the next line reads element 0.
    ASSERT_EQ(1u, s_FlagsSeen.size());
    EXPECT_NE(0, s_FlagsSeen[0] & kCanvasHierarchyDirty) << "before the canvas was rebuilt";
    EXPECT_EQ(0, canvas->GetRenderData().flags & kCanvasHierarchyDirty);

    // The recording handler goes first, so the throwing one is the only subscriber this test has
    // during the second prepare.
    TarvoEngine::Canvas::remove_willRenderCanvases(record);
    qv::Ref<Handler> throwing = qv::MakeDelegateFromLambda<Handler>([] { qv::ThrowInvalidOperation("mesh trouble"); });
    TarvoEngine::Canvas::add_willRenderCanvases(throwing);
    // The first prepare cleared the dirty flag. Without setting it again, the last flag check
    // would pass even if the exception had stopped the canvas update.
    canvas->MarkDirty();
    ConsoleCapture console;
    PrepareCanvasesForRender();
    EXPECT_TRUE(console.Contains("mesh trouble")) << console.Text();
    EXPECT_EQ(0, canvas->GetRenderData().flags & kCanvasHierarchyDirty) << "the canvases still update";
    // The event is static and shared by the whole process, so a handler left in it would throw
    // again in later tests that raise it.
    TarvoEngine::Canvas::remove_willRenderCanvases(throwing);
    EXPECT_FALSE(GetCoreScriptingClasses().sendWillRenderCanvases.IsNull()) << "found by name";
}

TEST_F(ManagedCanvases, SortingOrderScaleFactorAndGroupRaycastAnswers)
{
    Canvas* native = nullptr;
    qv::Ref<TarvoEngine::Canvas> canvas = Add<TarvoEngine::Canvas>(Make("Root"), &native);
    // The setter takes an int but only 16 signed bits survive: 70000 - 65536 = 4464, and 40000 -
    // 65536 = -25536, which turns negative because bit 15 is set. -3 fits and comes back
    // unchanged.
    for (const auto& [written, read] : {std::pair{70000, 4464}, std::pair{40000, -25536}, std::pair{-3, -3}})
    {
        canvas->set_sortingOrder(written);
        EXPECT_EQ(read, canvas->get_sortingOrder()) << written;
    }
    // A scale of zero is raised to the smallest accepted value, 0.0001, unlike NaN, which is
    // refused and keeps the old scale.
    canvas->set_scaleFactor(0.0f);
    EXPECT_EQ(0.0001f, canvas->get_scaleFactor());

    CanvasGroup* nativeGroup = nullptr;
    qv::Ref<TarvoEngine::CanvasGroup> group = Add<TarvoEngine::CanvasGroup>(Make("Group"), &nativeGroup);
    const qv::Ref<TarvoEngine::Camera> noCamera;
    // For a group on its own the answer is just its blocksRaycasts value. The origin and a point
    // billions of units away give the same result, so neither the position nor the missing camera
    // matters. The flag is set on the native side to show that the script call reads it from
    // there.
    for (const bool blocks : {true, false})
    {
        nativeGroup->SetBlocksRaycasts(blocks);
        EXPECT_EQ(blocks, group->IsRaycastLocationValid(TarvoEngine::Vector2{0, 0}, noCamera));
        EXPECT_EQ(blocks, group->IsRaycastLocationValid(TarvoEngine::Vector2{-1e9f, 3e9f}, noCamera));
    }
}

TEST_F(ManagedCanvases, SetMaterialWithATextureKeepsTheSlotsAndMakesTheFirst)
{
    CanvasRenderer* native = nullptr;
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = Add<TarvoEngine::CanvasRenderer>(Make("Element"), &native);
    EXPECT_EQ(1.0f, renderer->GetColor().a) << "what the engine holds, not the zero it starts from";
    // Three slots stay three, while zero slots become one so that the material has somewhere to
    // go. The type of the second argument picks the overload: a texture reference here, an index
    // in the test above.
    for (const auto& [before, after] : {std::pair{3, 3}, std::pair{0, 1}})
    {
        renderer->set_materialCount(before);
        renderer->SetMaterial(nullptr, qv::Ref<TarvoEngine::Texture>());
        EXPECT_EQ(after, renderer->get_materialCount()) << before;
    }
}

namespace
{
using WillRenderHandler = TarvoEngine::Canvas::WillRenderCanvases;
// The vector is built on first use and lives until the process ends, so handlers without captures
// can reach it. A test using it has to clear it first.
std::vector<int>& Ran()
{
    static std::vector<int> ran;
    return ran;
}
} // namespace

TEST_F(ManagedCanvases, WillRenderHandlersRunInOrderAndRemovingAStrangerChangesNothing)
{
    Ran().clear();
    TarvoEngine::Canvas::ForceUpdateCanvases(); // nobody subscribed: nothing happens
    qv::Ref<WillRenderHandler> first = qv::MakeDelegateFromLambda<WillRenderHandler>([] { Ran().push_back(1); });
    qv::Ref<WillRenderHandler> second = qv::MakeDelegateFromLambda<WillRenderHandler>([] { Ran().push_back(2); });
    // This delegate is never added. Removing it must leave the other two in place, and a 3 in the
    // results would mean it had been called.
    qv::Ref<WillRenderHandler> stranger = qv::MakeDelegateFromLambda<WillRenderHandler>([] { Ran().push_back(3); });
    TarvoEngine::Canvas::add_willRenderCanvases(first);
    TarvoEngine::Canvas::add_willRenderCanvases(second);
    TarvoEngine::Canvas::remove_willRenderCanvases(stranger);
    TarvoEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ((std::vector<int>{1, 2}), Ran());
    // With the first handler gone, one more raise appends a single 2. This one goes through
    // SendWillRenderCanvases directly, which reaches the same subscribers as ForceUpdateCanvases.
    TarvoEngine::Canvas::remove_willRenderCanvases(first);
    TarvoEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ((std::vector<int>{1, 2, 2}), Ran());
    TarvoEngine::Canvas::remove_willRenderCanvases(second);
    // The last handler is out, so this raise adds nothing and the size stays at the 3 entries
    // collected so far.
    TarvoEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(3u, Ran().size());
}

TEST_F(ManagedCanvases, FourThreadsAddingAndRemovingHandlersEndWithTheKeptOnes)
{
    constexpr int kThreads = 4;
    // Under the collector torture run every add collects: a tenth of the handlers keeps it in time.
    static const int kEach = std::getenv("QV_GC_TORTURE") != nullptr ? 100 : 1000;
    // Static, so the handlers reach the counters without capturing them. Their values last from
    // one run to the next, which is why they are zeroed before the threads start.
    static std::array<std::atomic<int>, kThreads> s_Calls;
    for (auto& c : s_Calls)
        c = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                // Each thread attaches before it creates its first managed object and detaches
                // after the loop, when its last handler reference has gone out of scope.
                qv::AttachCurrentThread();
                // Every second handler is taken out again at once: adds and removes interleave
                // across the threads.
                for (int i = 0; i < kEach; ++i)
                {
                    // Capturing t by value makes each delegate count into its own thread's slot.
                    // Relaxed order is enough because the counters guard no other data.
                    qv::Ref<WillRenderHandler> h = qv::MakeDelegateFromLambda<WillRenderHandler>(
                        [t] { s_Calls[static_cast<size_t>(t)].fetch_add(1, std::memory_order_relaxed); });
                    // All threads change one shared handler list. If two of them read the same old
                    // list and both stored a result, one change would be lost and the counts below
                    // would not match.
                    TarvoEngine::Canvas::add_willRenderCanvases(h);
                    if (i % 2 == 1)
                        TarvoEngine::Canvas::remove_willRenderCanvases(h);
                }
                qv::DetachCurrentThread();
            });
    for (std::thread& t : threads)
        t.join();
    // The event is raised after the joins, so the list is final and each kept handler runs exactly
    // once.
    TarvoEngine::Canvas::SendWillRenderCanvases();
    // Handlers with an odd i were removed, which leaves half. With 1000 per thread, each slot must
    // reach 500; with 100, it must reach 50.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kEach / 2, s_Calls[static_cast<size_t>(t)].load()) << "thread " << t;
    // Take them out again (each thread's kept handlers are distinct delegates): read the list and
    // remove every entry.
    qv::Ref<WillRenderHandler> all = TarvoEngine::Canvas::S().willRenderCanvases;
    ASSERT_FALSE(all.IsNull());
    qv::Ref<qv::Array<qv::Ref<System::Delegate>>> list = all->GetInvocationList();
    // Evaluated from left to right: 4 * 1000 / 2 = 2000 entries, or 200 in the shorter run.
    EXPECT_EQ(kThreads * kEach / 2, list->Length());
    // The invocation list is an array fetched before the loop, so removing handlers from the event
    // does not shift the entries being walked. Its elements have the base delegate type and need
    // the cast back.
    for (int32_t i = 0; i < list->Length(); ++i)
        TarvoEngine::Canvas::remove_willRenderCanvases(qv::Cast<WillRenderHandler>(list->Data()[i]));
    // Removing the last handler leaves a null reference, not an empty delegate.
    EXPECT_TRUE(TarvoEngine::Canvas::S().willRenderCanvases.IsNull());
}

// ---- vertex streams --------------------------------------------------------------------------------

namespace
{
template <typename T> using ListRef = qv::Ref<System::Collections::Generic::List<T>>;

// One full set of lists for the stream calls. Create and Split work on the same lists, so what one
// writes the other reads, and a test can go round trip without copying anything.
struct Streams
{
    ListRef<TarvoEngine::UIVertex> vertices = qv::New<System::Collections::Generic::List<TarvoEngine::UIVertex>>();
    ListRef<TarvoEngine::Vector3> positions = qv::New<System::Collections::Generic::List<TarvoEngine::Vector3>>();
    ListRef<TarvoEngine::Color32> colors = qv::New<System::Collections::Generic::List<TarvoEngine::Color32>>();
    ListRef<TarvoEngine::Vector2> uv0 = qv::New<System::Collections::Generic::List<TarvoEngine::Vector2>>();
    ListRef<TarvoEngine::Vector2> uv1 = qv::New<System::Collections::Generic::List<TarvoEngine::Vector2>>();
    ListRef<TarvoEngine::Vector3> normals = qv::New<System::Collections::Generic::List<TarvoEngine::Vector3>>();
    ListRef<TarvoEngine::Vector4> tangents = qv::New<System::Collections::Generic::List<TarvoEngine::Vector4>>();
    ListRef<int32_t> indices = qv::New<System::Collections::Generic::List<int32_t>>();

    // Four attribute entries; entry i has position (i, 10 i, 0), colour (i, 0, 0, 255), uv0 (i, 0),
    // uv1 (0, i), normal (0, 0, -i), tangent (i, 0, 0, 1).
    void FillAttributes(int count = 4)
    {
        // Entries are appended, so a second call lengthens the lists instead of replacing them.
        // Red holds i only up to 255, where the cast to uint8_t wraps.
        for (int i = 0; i < count; ++i)
        {
            const float f = static_cast<float>(i);
            positions->Add(TarvoEngine::Vector3{f, 10 * f, 0});
            colors->Add(TarvoEngine::Color32{static_cast<uint8_t>(i), 0, 0, 255});
            uv0->Add(TarvoEngine::Vector2{f, 0});
            uv1->Add(TarvoEngine::Vector2{0, f});
            normals->Add(TarvoEngine::Vector3{0, 0, -f});
            tangents->Add(TarvoEngine::Vector4{f, 0, 0, 1});
        }
    }
    void Create()
    {
        TarvoEngine::CanvasRenderer::CreateUIVertexStream(vertices, positions, colors, uv0, uv1, normals, tangents,
                                                          indices);
    }
    void Split()
    {
        TarvoEngine::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, normals, tangents,
                                                          indices);
    }
    // Count and version of every list, in argument order.
    std::vector<int32_t> State() const
    {
        // Sizes sit at even positions and versions at odd ones, which lets a caller step by two to
        // read sizes alone. Including the versions reveals a list that was rewritten but ended
        // with the same size.
        return {vertices->_size, vertices->_version, positions->_size, positions->_version,
                colors->_size,   colors->_version,   uv0->_size,       uv0->_version,
                uv1->_size,      uv1->_version,      normals->_size,   normals->_version,
                tangents->_size, tangents->_version, indices->_size,   indices->_version};
    }
};
} // namespace

TEST_F(ManagedCanvases, CreateGathersOneVertexPerIndexAndSplitGivesTheAttributesBack)
{
    Streams s;
    s.FillAttributes();
    // The indices repeat and go back to 0, so six vertices must come from four entries. A plain
    // copy of the attribute lists would give four.
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        s.indices->Add(i);
    s.Create();
    ASSERT_EQ(6, s.vertices->Count());
    const TarvoEngine::UIVertex& v = s.vertices->_items->Data()[4]; // index 3
    // Vertex 4 takes entry 3 in each list: position (3, 30, 0), normal z -3, red 3, uv0 x 3, uv1 y
    // 3 and tangent x 3.
    EXPECT_EQ(3.0f, v.position.x);
    EXPECT_EQ(30.0f, v.position.y);
    EXPECT_EQ(-3.0f, v.normal.z);
    EXPECT_EQ(3, v.color.r);
    EXPECT_EQ(3.0f, v.uv0.x);
    EXPECT_EQ(3.0f, v.uv1.y);
    EXPECT_EQ(3.0f, v.tangent.x);
    // No argument supplies uv2 or uv3, so the call has to write zeros there for each vertex.
    for (int32_t k = 0; k < 6; ++k)
    {
        const TarvoEngine::UIVertex& w = s.vertices->_items->Data()[k];
        EXPECT_TRUE(w.uv2.x == 0 && w.uv2.y == 0 && w.uv3.x == 0 && w.uv3.y == 0) << k;
    }

    // Back to attribute lists: one entry per vertex, indices 0..5, each list's version advanced.
    const int32_t indexVersion = s.indices->_version;
    s.Split();
    ASSERT_EQ(6, s.positions->Count());
    // The split goes by vertex, not by the old entry numbers: vertex 3 came from index 2, so its x
    // is 2. Vertex 5 came from index 0, so its normal z is 0.
    EXPECT_EQ(2.0f, s.positions->_items->Data()[3].x);
    EXPECT_EQ(0.0f, s.normals->_items->Data()[5].z);
    EXPECT_EQ(2, s.colors->_items->Data()[2].r);
    // The old indices 0, 1, 2, 2, 3, 0 are replaced by 0 to 5, since each vertex now has an
    // attribute entry of its own.
    ASSERT_EQ(6, s.indices->Count());
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(k, s.indices->_items->Data()[k]);
    // The version moves by one for the whole rewrite, not once per element.
    EXPECT_EQ(indexVersion + 1, s.indices->_version);
}

TEST_F(ManagedCanvases, SplittingWritesInPlaceAndAnEmptyListEmptiesEveryList)
{
    Streams s;
    s.FillAttributes();
    // Four vertices into index and attribute lists whose arrays hold 8: the arrays stay, tails too.
    for (int32_t i : {0, 1, 2, 3})
        s.indices->Add(i);
    s.Create();
    // Growing to 8 before the four adds means they fill the array without replacing it. It then
    // holds 0, 1, 2, 3, 70, 71, 72, 73.
    s.indices->set_Capacity(8);
    for (int32_t i = 0; i < 4; ++i)
        s.indices->Add(70 + i);
    // The array pointer and the version are taken after the last add, so a difference later can
    // only come from the split.
    const auto* indexArray = s.indices->_items.get();
    const int32_t version = s.indices->_version;
    s.vertices->RemoveAt(3); // three vertices now
    TarvoEngine::CanvasRenderer::SplitUIVertexStreams(s.vertices, s.positions, s.colors, s.uv0, s.uv1, s.normals,
                                                      s.tangents, s.indices);
    EXPECT_EQ(indexArray, s.indices->_items.get()) << "an array long enough is kept";
    EXPECT_EQ(3, s.indices->Count());
    EXPECT_EQ(version + 1, s.indices->_version);
    EXPECT_EQ(2, s.indices->_items->Data()[2]);
    // Three vertices write slots 0 to 2 only. Slot 3 keeps its old 3 and slot 7 its old 73,
    // although the count is now 3.
    EXPECT_EQ(3, s.indices->_items->Data()[3]) << "the tail is left as it was";
    EXPECT_EQ(73, s.indices->_items->Data()[7]);
    EXPECT_EQ(3, s.positions->Count());

    s.vertices->Clear();
    s.Split();
    const std::vector<int32_t> state = s.State();
    // Stepping by two checks the sizes and skips the versions; i / 2 gives the list's place in the
    // argument order.
    for (size_t i = 0; i < state.size(); i += 2)
        EXPECT_EQ(0, state[i]) << "list " << i / 2;
}

TEST_F(ManagedCanvases, RefusedStreamsRaiseBeforeAnyListIsWritten)
{
    Streams s;
    s.FillAttributes();
    // Index 3 is now valid for the other attribute lists but not for the normals, so a range check
    // against the positions alone would miss it.
    s.normals->RemoveAt(3); // normals end one entry early
    // One vertex already in the destination lets the checks notice if a refused call clears it.
    s.vertices->Add(TarvoEngine::UIVertex{});
    // Three good indices come before the slot that each case overwrites. A call that checked while
    // writing would have stored three vertices before it met the bad one.
    for (int32_t i : {0, 1, 2, 0})
        s.indices->Add(i);
    const std::vector<int32_t> before = s.State();
    const struct
    {
        const char* what;
        int32_t badIndex;
        bool nullNormals;
        const char* exception;
    } cases[] = {
        {"index 4 over four entries", 4, false, "ArgumentOutOfRangeException"},
        {"an index past the shorter normals", 3, false, "ArgumentOutOfRangeException"},
        {"a negative index", -1, false, "ArgumentOutOfRangeException"},
        {"a null normals list", 0, true, "ArgumentNullException"},
    };
    for (const auto& c : cases)
    {
        // Writing straight into the backing array leaves the size and version alone, so the state
        // saved before the loop stays valid for each case. The null case uses index 0, which is in
        // range, so the null list is its only fault.
        s.indices->_items->Data()[3] = c.badIndex;
        ListRef<TarvoEngine::Vector3> normals = c.nullNormals ? ListRef<TarvoEngine::Vector3>() : s.normals;
        qv::Ref<System::Exception> e = qv::Catch(
            [&]
            {
                TarvoEngine::CanvasRenderer::CreateUIVertexStream(s.vertices, s.positions, s.colors, s.uv0, s.uv1,
                                                                  normals, s.tangents, s.indices);
            });
        // Only the start of the text is compared, because the message follows the exception's type
        // name.
        EXPECT_EQ(c.exception, ManagedExceptionText(e.get()).substr(0, std::string(c.exception).size())) << c.what;
        EXPECT_EQ(before, s.State()) << c.what;
        EXPECT_EQ(1, s.vertices->Count()) << c.what;
    }
    // The split refuses a null destination before writing the others.
    qv::Ref<System::Exception> e = qv::Catch(
        [&]
        {
            // The null tangents come after five valid destinations. Writing the lists one by one
            // in argument order would change those five before reaching the null, and the saved
            // state would no longer match.
            TarvoEngine::CanvasRenderer::SplitUIVertexStreams(s.vertices, s.positions, s.colors, s.uv0, s.uv1,
                                                              s.normals, ListRef<TarvoEngine::Vector4>(), s.indices);
        });
    EXPECT_NE(std::string::npos, ManagedExceptionText(e.get()).find("ArgumentNullException"));
    EXPECT_EQ(before, s.State());
}
