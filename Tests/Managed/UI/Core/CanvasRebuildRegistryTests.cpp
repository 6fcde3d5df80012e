/*
 * Drives the canvas rebuild registry through whole frames and compares the order of its calls with
 * an exact expected text. A test queues scripted elements, calls Frame(), then reads EventsText()
 * for the calls made and LogLines() and LogContexts() for the failures reported. Elements and
 * clippers write into the one Events() list, so a test that looks at a second frame or call clears
 * it in between. The registries are reached through static calls, so a clipper that a test
 * registers is unregistered again at its end.
 */
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace UITest;

namespace RebuildTest
{
// Notes every call "<name> <call>" in Events(); `hook` runs on each stage call after the note.
class Element final : public System::Object, public IRebuildable
{
    QV_CLASS(Element, System::Object)
  public:
    Element() = default;
    void RebuildStage(CanvasUpdateStage stage) override
    {
        // The note comes before the hook and the throw, so a call that fails still shows in the
        // event text. The stage is written as its number: Layout shows as 1 and BeforeRender as 3.
        Note("stage " + std::to_string(static_cast<int>(stage)));
        // A null pointer and an empty std::function both mean no hook; calling an empty one would
        // throw.
        if (hook != nullptr && *hook)
            (*hook)(*this, stage);
        // Limited to one of the three layout stages, so one frame gives at most one "layout
        // failed" for an element.
        if (throwInStage && stage == CanvasUpdateStage::Layout)
            qv::ThrowInvalidOperation("layout failed");
    }
    // Null for an element made without a game object. Where it is set, it decides the
    // parents-first order and is the context of a logged failure.
    qv::Ref<TarvoEngine::Transform> GetRebuildTransform() override { return transform; }
    void OnLayoutRebuildDone() override
    {
        // Noted before the throw, so "layout done" is recorded for a failing element too.
        Note("layout done");
        if (throwInDone)
            qv::ThrowInvalidOperation("done failed");
    }
    void OnGraphicRebuildDone() override { Note("graphic done"); }
    // A plain flag, so a test can make the element count as destroyed while the object itself is
    // still there to take notes.
    bool IsElementDestroyed() override { return destroyed; }
    // The registry's messages carry this text: an element named "g" is reported as "g was not
    // queued for a graphic rebuild".
    qv::Ref<System::String> ToString() override { return System::String::FromUtf8(name); }

    std::string name;
    qv::Ref<TarvoEngine::Transform> transform;
    bool destroyed = false;
    bool throwInStage = false;
    bool throwInDone = false;
    // Not owned. It points to a std::function local to the test, which must live as long as a
    // frame can still call it.
    std::function<void(Element&, CanvasUpdateStage)>* hook = nullptr;

  private:
    void Note(const std::string& call) { Events().push_back(name + " " + call); }
};

class Clipper final : public System::Object, public IRectClipper
{
    QV_CLASS(Clipper, System::Object)
  public:
    Clipper() = default;
    void ApplyClipping() override
    {
        // The flags print as 0 or 1. Both are expected to be 0, since clipping runs between the
        // two passes: layout has ended and graphics has not begun.
        Events().push_back("clip running-layout=" + std::to_string(CanvasRebuildRegistry::IsRunningLayout()) +
                           " running-graphics=" + std::to_string(CanvasRebuildRegistry::IsRunningGraphics()));
    }
};
} // namespace RebuildTest

QV_DEFINE_TYPE(RebuildTest::Element, "UITest", "RebuildElement")
{
    t.Interface<TarvoEngine::UI::IRebuildable>();
}
QV_DEFINE_TYPE(RebuildTest::Clipper, "UITest", "RebuildClipper")
{
    t.Interface<TarvoEngine::UI::IRectClipper>();
}

using RebuildTest::Element;

class RebuildRegistryTest : public UIFixture
{
  protected:
    // Without `go` the element has no transform, so it has no place in the hierarchy.
    qv::Ref<Element> NewElement(const char* name, ObjectRef go = nullptr)
    {
        qv::Ref<Element> e = qv::New<Element>();
        e->name = name;
        if (go != nullptr)
            e->transform = go->get_transform();
        return e;
    }
    // The frame's will-render event.
    static void Frame() { TarvoEngine::Canvas::ForceUpdateCanvases(); }
    static qv::Ref<IRebuildable> AsElement(qv::Ref<Element> e) { return e; }
};

// The child is queued before the root, yet the root runs first in each stage, because the queue is
// ordered by hierarchy and not by registration.
TEST_F(RebuildRegistryTest, QueuedOnceParentsFirstAndLateComersRunTheRemainingStages)
{
    ObjectRef root = Make("root");
    ObjectRef child = Make("child", root);
    qv::Ref<Element> leaf = NewElement("child", child);
    qv::Ref<Element> parent = NewElement("root", root);
    qv::Ref<Element> late = NewElement("late", root);
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayoutRebuild(leaf));
    // A second registration is answered with false and adds nothing, so the expected text has the
    // child once per stage.
    EXPECT_FALSE(CanvasRebuildRegistry::TryRegisterForLayoutRebuild(leaf));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(parent);
    // Registered by the root while the layout stage runs: it gets that stage and the next one.
    std::function<void(Element&, CanvasUpdateStage)> addLate = [&](Element&, CanvasUpdateStage stage)
    {
        // The hook runs in each stage. Without this test `late` would already be queued in stage
        // 0, and the case of joining midway would be lost.
        if (stage == CanvasUpdateStage::Layout)
            CanvasRebuildRegistry::RegisterForLayoutRebuild(late);
    };
    parent->hook = &addLate;
    Frame();
    // `late` has the root's transform but still runs after the child in stages 1 and 2: an element
    // that joins a running pass goes to the end and is not sorted in. It misses stage 0 and still
    // gets its done call.
    EXPECT_EQ(EventsText(), "root stage 0, child stage 0, root stage 1, child stage 1, late stage 1, root stage 2, "
                            "child stage 2, late stage 2, root layout done, child layout done, late layout done");
    // The queue is empty afterwards.
    Events().clear();
    parent->hook = nullptr;
    // A registration lasts for one frame; nobody registered again, so nothing runs.
    Frame();
    EXPECT_EQ(EventsText(), "");
}

// While the graphic pass runs, its queue can be neither extended nor shortened. Both attempts are
// logged and leave the pass as it was.
TEST_F(RebuildRegistryTest, GraphicPassRefusesNewWorkAndLayoutIsOverByThen)
{
    qv::Ref<Element> graphic = NewElement("g");
    qv::Ref<RebuildTest::Clipper> clipper = qv::New<RebuildTest::Clipper>();
    RectClipperRegistry::Register(clipper);
    std::function<void(Element&, CanvasUpdateStage)> dirtyAgain = [&](Element& e, CanvasUpdateStage stage)
    {
        // The graphic pass calls the hook for stages 3 and 4. Acting only in stage 3 gives exactly
        // one refusal of each kind, hence the two log lines expected below.
        if (stage != CanvasUpdateStage::BeforeRender)
            return;
        Events().push_back("in graphics running-layout=" + std::to_string(CanvasRebuildRegistry::IsRunningLayout()));
        EXPECT_FALSE(CanvasRebuildRegistry::RegisterForGraphicRebuild(qv::Ref<IRebuildable>(&e)));
        // The removal is refused too, so "g stage 4" and "g graphic done" still follow.
        CanvasRebuildRegistry::Instance()->RemoveFromGraphicQueue(qv::Ref<IRebuildable>(&e));
    };
    graphic->hook = &dirtyAgain;
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(graphic));
    Frame();
    EXPECT_EQ(EventsText(), "clip running-layout=0 running-graphics=0, g stage 3, in graphics running-layout=0, "
                            "g stage 4, g graphic done");
    // Must stop the test on failure, because the next lines index into the list.
    ASSERT_EQ(LogLines().size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(LogLines()[0].rfind("0 g was not queued for a graphic rebuild", 0), 0u) << LogLines()[0];
    EXPECT_EQ(LogLines()[1].rfind("0 g was not removed from its rebuild queue", 0), 0u) << LogLines()[1];
    // Refused: not rebuilt in the next frame either.
    Events().clear();
    graphic->hook = nullptr;
    Frame();
    // Unlike a queued element, a registered clipper is called in each frame until it is
    // unregistered.
    EXPECT_EQ(EventsText(), "clip running-layout=0 running-graphics=0");
    RectClipperRegistry::Unregister(clipper);
}

TEST_F(RebuildRegistryTest, DestroyedAndRemovedElementsGetOneDoneNotificationAndNoStage)
{
    qv::Ref<Element> gone = NewElement("gone");
    qv::Ref<Element> never = NewElement("never");
    CanvasRebuildRegistry::RegisterForLayoutRebuild(gone);
    // Set after the registration, so the frame meets an element that was destroyed while it waited
    // in the queue.
    gone->destroyed = true;
    Frame();
    EXPECT_EQ(EventsText(), "gone layout done");
    Events().clear();
    // `never` was not queued, but a removal notifies the element whether or not the queue held it.
    CanvasRebuildRegistry::Instance()->RemoveFromLayoutQueue(never);
    EXPECT_EQ(EventsText(), "never layout done");
    // Removing from both queues; a null element raises.
    Events().clear();
    CanvasRebuildRegistry::UnregisterFromRebuild(never);
    // Leaving both queues notifies once for each, layout before graphic.
    EXPECT_EQ(EventsText(), "never layout done, never graphic done");
    System::Exception* e = qv::Catch([] { CanvasRebuildRegistry::UnregisterFromRebuild(nullptr); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}

// A throwing stage, done notification and clipper are each logged once with the transform, and the
// next frame rebuilds as usual: no running flag stays set, no queue keeps its elements.
TEST_F(RebuildRegistryTest, FailuresAreLoggedPerElementAndTheNextFrameRebuilds)
{
    // The three elements share this object's transform, while the clipper sits on an object of its
    // own, so the logged context tells the two sources apart.
    ObjectRef go = Make("failing");
    qv::Ref<Element> bad = NewElement("bad", go);
    qv::Ref<Element> good = NewElement("good", go);
    qv::Ref<Element> graphic = NewElement("g", go);
    ObjectRef mask = Make("mask");
    qv::Ref<FailingClipper> clipper = Add<FailingClipper>(mask);
    RectClipperRegistry::Register(clipper);
    bad->throwInStage = true;
    bad->throwInDone = true;
    // The failing element is queued ahead of `good`, so `good` completes only if the pass carries
    // on after a failure.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(bad);
    CanvasRebuildRegistry::RegisterForLayoutRebuild(good);
    CanvasRebuildRegistry::RegisterForGraphicRebuild(graphic);
    Frame();
    EXPECT_EQ(LogLines().size(), 3u);
    for (const char* failure : {"layout failed", "done failed", "clip failed"})
        EXPECT_EQ(std::count(LogLines().begin(), LogLines().end(),
                             std::string("exception InvalidOperationException: ") + failure),
                  1)
            << failure;
    // The stage and the notification name the element's transform, the clipper its own.
    ASSERT_EQ(LogContexts().size(), 3u);
    // Contexts are in the order of the failures: the layout stage, the done notification, then the
    // clipper.
    EXPECT_EQ(LogContexts()[0], go->get_transform().get());
    EXPECT_EQ(LogContexts()[1], go->get_transform().get());
    EXPECT_EQ(LogContexts()[2], mask->get_transform().get());
    EXPECT_NE(EventsText().find("good layout done"), std::string::npos) << EventsText();
    EXPECT_NE(EventsText().find("g graphic done"), std::string::npos) << EventsText();
    EXPECT_FALSE(CanvasRebuildRegistry::IsRunningLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRunningGraphics());
    // Has to come before the second frame, where the clipper would fail again and put a line in
    // the log that must stay empty.
    RectClipperRegistry::Unregister(clipper);

    Events().clear();
    LogLines().clear();
    bad->throwInStage = bad->throwInDone = false;
    // True from both calls shows that no leftover running flag refuses the graphic element and
    // that the layout queue no longer holds `bad`.
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(graphic));
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayoutRebuild(bad));
    Frame();
    // The graphic element was registered first but runs last, as layout precedes graphics. `good`
    // was not queued again and is absent.
    EXPECT_EQ(EventsText(),
              "bad stage 0, bad stage 1, bad stage 2, bad layout done, g stage 3, g stage 4, g graphic done");
    EXPECT_TRUE(LogLines().empty());
}
