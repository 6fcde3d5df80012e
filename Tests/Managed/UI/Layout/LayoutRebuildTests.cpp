#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Layout/LayoutRebuildRequest.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <string>

using namespace UITest;
using ManagedRect = TarvoEngine::RectTransform;

class LayoutRebuildTest : public UIFixture
{
  protected:
    // A game object whose transform is a rect transform.
    qv::Ref<ManagedRect> MakeRect(const char* name, qv::Ref<ManagedRect> parent = nullptr)
    {
        ObjectRef go = Make(name, parent.IsNull() ? ObjectRef() : parent->get_gameObject());
        return qv::Cast<ManagedRect>(go->AddComponent<ManagedRect>());
    }
    static qv::Ref<LayoutGroupProbe> Group(qv::Ref<ManagedRect> rect)
    {
        return rect->get_gameObject()->AddComponent<LayoutGroupProbe>();
    }
    static void Frame() { TarvoEngine::Canvas::ForceUpdateCanvases(); }
    static int32_t RequestsOut()
    {
        qv::Ref<LayoutRequestPool> pool = LayoutRebuildRequest::GetPool();
        return pool->GetCreatedCount() - pool->GetFreeCount();
    }
};

// Sizes children first, drivers parents first, the horizontal axis before the vertical one; the
// root is the top of the chain of enabled groups above the rect.
TEST_F(LayoutRebuildTest, TheRootOfTheGroupChainRebuildsInFourPasses)
{
    qv::Ref<ManagedRect> outer = MakeRect("outer");
    qv::Ref<ManagedRect> middle = MakeRect("middle", outer);
    qv::Ref<ManagedRect> image = MakeRect("image", middle);
    Group(outer);
    qv::Ref<LayoutGroupProbe> middleGroup = Group(middle);
    LayoutRebuildRequest::RequestRebuild(image);
    LayoutRebuildRequest::RequestRebuild(middle);
    EXPECT_EQ(RequestsOut(), 1) << "one request per root";
    Frame();
    EXPECT_EQ(EventsText(), "middle gather-h, outer gather-h, outer apply-h, middle apply-h, "
                            "middle gather-v, outer gather-v, outer apply-v, middle apply-v");
    EXPECT_EQ(RequestsOut(), 0);

    // A disabled middle group ends the walk at once, and the image drives nothing: nothing queued.
    Events().clear();
    middleGroup->set_enabled(false);
    LayoutRebuildRequest::RequestRebuild(image);
    EXPECT_EQ(RequestsOut(), 0);
    // A rect without a driving parent and without a driver of its own queues nothing either.
    LayoutRebuildRequest::RequestRebuild(MakeRect("lone"));
    EXPECT_EQ(RequestsOut(), 0);
    Frame();
    EXPECT_EQ(EventsText(), "");
    // Any stage but the layout one does nothing; RebuildNow runs the passes at once.
    qv::Ref<LayoutRebuildRequest> request = LayoutRebuildRequest::GetPool()->Get();
    request->Setup(outer);
    request->RebuildStage(CanvasUpdateStage::BeforeLayout);
    LayoutRebuildRequest::GetPool()->Release(request);
    EXPECT_EQ(EventsText(), "");
    LayoutRebuildRequest::RebuildNow(outer);
    EXPECT_EQ(EventsText(), "outer gather-h, outer apply-h, outer gather-v, outer apply-v");
}

// Requests of two roots whose hashes collide are still two requests.
TEST_F(LayoutRebuildTest, RootsWithEqualHashesBothRebuild)
{
    qv::Ref<ManagedRect> a = MakeRect("a");
    qv::Ref<ManagedRect> b = MakeRect("b");
    Group(a);
    Group(b);
    LayoutRebuildRequest::QueueRoot(a);
    qv::Ref<LayoutRebuildRequest> other = LayoutRebuildRequest::GetPool()->Get();
    other->Setup(b);
    other->m_RootHash = a->GetHashCode();
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayoutRebuild(other));
    Frame();
    EXPECT_EQ(Events().size(), 8u) << EventsText();
    EXPECT_NE(EventsText().find("a apply-h"), std::string::npos);
    EXPECT_NE(EventsText().find("b apply-h"), std::string::npos);
}

TEST_F(LayoutRebuildTest, SizesResolveByPriorityThenByValue)
{
    struct Source
    {
        int32_t priority;
        float preferred;
        bool enabled = true;
    };
    struct Case
    {
        const char* what;
        std::vector<Source> sources;
        float expected;
    };
    const std::vector<Case> cases = {
        {"a higher priority wins with a smaller value", {{1, 50}, {0, 200}}, 50},
        {"the larger value within one priority", {{0, 50}, {0, 200}}, 200},
        {"nothing reported: the default", {{0, -1}, {1, -1}}, 7},
        {"a disabled source takes no part", {{2, 10, false}, {0, 30}}, 30},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        qv::Ref<ManagedRect> rect = MakeRect("sized");
        for (const Source& s : k.sources)
        {
            qv::Ref<LayoutSizeProbe> probe = rect->get_gameObject()->AddComponent<LayoutSizeProbe>();
            probe->priority = s.priority;
            probe->preferredWidth = s.preferred;
            probe->set_enabled(s.enabled);
        }
        EXPECT_EQ(LayoutSizeQueries::ResolveProperty(
                      rect, [](ILayoutSizeSource& s) { return s.PreferredWidth(); }, 7),
                  k.expected);
    }
    // The preferred size is never below the minimum, which another source may report.
    qv::Ref<ManagedRect> rect = MakeRect("min over preferred");
    rect->get_gameObject()->AddComponent<LayoutSizeProbe>()->minWidth = 120;
    rect->get_gameObject()->AddComponent<LayoutSizeProbe>()->preferredWidth = 80;
    EXPECT_EQ(LayoutSizeQueries::PreferredSizeOf(rect, 0), 120);
    EXPECT_EQ(LayoutSizeQueries::MinWidthOf(rect), 120);
    EXPECT_EQ(LayoutSizeQueries::PreferredHeightOf(rect), 0);
    EXPECT_EQ(LayoutSizeQueries::MinWidthOf(nullptr), 0);
}
