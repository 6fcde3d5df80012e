/*
 * Collects elements that need a layout or graphic rebuild and works through them whenever the
 * canvas event fires. RunUpdate drops destroyed elements, sorts the layout queue by hierarchy
 * depth, runs the layout stages, culls the clippers and then runs the graphic stages. Each pass
 * ends by notifying its elements and emptying its queue. The two running flags protect a queue
 * while it is being walked, so some changes are refused and logged during a pass. An exception
 * from one element's rebuild or notification is logged and the others still run.
 */
#include "Managed/UI/Core/CanvasRebuildRegistry.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Exception.h"

#include <string>

QV_DEFINE_ENUM(TarvoEngine::UI::CanvasUpdateStage, "TarvoEngine.UI", "CanvasUpdateStage", qv::g_Int32Type,
               {{0, "BeforeLayout"}, {1, "Layout"}, {2, "AfterLayout"}, {3, "BeforeRender"}, {4, "LateBeforeRender"}})
QV_DEFINE_INTERFACE(TarvoEngine::UI::IRebuildable, "TarvoEngine.UI", "IRebuildable") {}

QV_DEFINE_TYPE(TarvoEngine::UI::CanvasRebuildRegistry, "TarvoEngine.UI", "CanvasRebuildRegistry")
{
    using R = TarvoEngine::UI::CanvasRebuildRegistry;
    t.StaticField("s_Instance", &R::Statics::s_Instance, qv::kFieldAttrPrivate);
    t.StaticField("s_SortLayoutFunction", &R::Statics::s_SortLayoutFunction, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
void CanvasRebuildRegistry::Constructor()
{
    // The layout queue holds one request per root however often it is asked: equal elements are one.
    m_LayoutQueue = qv::New<RebuildQueue>(qv::New<ElementEqualityComparer<qv::Ref<IRebuildable>>>());
    m_GraphicQueue = qv::New<RebuildQueue>();
    // From here on the event runs RunUpdate on this instance. A second instance would add a second
    // handler, which is why callers should go through Instance.
    TarvoEngine::Canvas::add_willRenderCanvases(
        qv::MakeDelegate<TarvoEngine::Canvas::WillRenderCanvases, &CanvasRebuildRegistry::RunUpdate>(this));
}

void CanvasRebuildRegistry::StaticConstructorBody(Statics& s)
{
    s.s_SortLayoutFunction = qv::MakeDelegate<RebuildComparison, &CanvasRebuildRegistry::CompareByDepth>();
}

// The first call creates the registry and thereby subscribes it to the canvas event; until then no
// pass runs.
qv::Ref<CanvasRebuildRegistry> CanvasRebuildRegistry::Instance()
{
    Statics& s = S();
    if (s.s_Instance.IsNull())
        s.s_Instance = qv::New<CanvasRebuildRegistry>();
    return s.s_Instance;
}

// Both done notifications are sent even if the element was in neither queue. During a layout pass
// the layout removal is refused while the graphic one still goes through, and the reverse holds
// during a graphic pass.
void CanvasRebuildRegistry::UnregisterFromRebuild(qv::Ref<IRebuildable> element)
{
    qv::Ref<CanvasRebuildRegistry> registry = Instance();
    registry->RemoveFromLayoutQueue(element);
    registry->RemoveFromGraphicQueue(element);
}

// Adding is allowed even during the layout pass, where RunStages picks the new element up.
bool CanvasRebuildRegistry::AddToLayoutQueue(qv::Ref<IRebuildable> element)
{
    return m_LayoutQueue->AddUnique(element);
}

bool CanvasRebuildRegistry::AddToGraphicQueue(qv::Ref<IRebuildable> element)
{
    // Only the graphic pass itself refuses. An element queued during the layout pass or the
    // culling is still rebuilt in the same frame.
    if (m_RunningGraphics)
    {
        LogRefused(Literals::kGraphicRebuildRefusedSuffix, element);
        return false;
    }
    return m_GraphicQueue->AddUnique(element);
}

void CanvasRebuildRegistry::RemoveFromLayoutQueue(qv::Ref<IRebuildable> element)
{
    if (element.IsNull())
        qv::ThrowNullReference();
    // A removal now would shift the indices RunStages is stepping through: taking out element 0 at
    // j = 0 moves element 1 to 0, and the loop goes on at 1 without it. A refused removal sends no
    // notification here.
    if (m_RunningLayout)
    {
        LogRefused(Literals::kRebuildRemovalRefusedSuffix, element);
        return;
    }
    // Out of the queue first: the notification may change what the element's equality reads.
    m_LayoutQueue->Remove(element);
    element->OnLayoutRebuildDone();
}

void CanvasRebuildRegistry::RemoveFromGraphicQueue(qv::Ref<IRebuildable> element)
{
    if (element.IsNull())
        qv::ThrowNullReference();
    if (m_RunningGraphics)
    {
        LogRefused(Literals::kRebuildRemovalRefusedSuffix, element);
        return;
    }
    // Out of the queue first: the notification may change what the element's equality reads.
    m_GraphicQueue->Remove(element);
    element->OnGraphicRebuildDone();
}

bool CanvasRebuildRegistry::IsUpdatable(qv::Ref<IRebuildable> element)
{
    if (element.IsNull())
        return false;
    qv::Ref<TarvoEngine::Object> engineObject = qv::As<TarvoEngine::Object>(element);
    // The two tests differ. IsNull is true when the element is not an engine object, which makes
    // it updatable; the comparison with nullptr uses engine equality, under which a destroyed
    // object equals null and is turned away.
    return engineObject.IsNull() || engineObject != nullptr;
}

// A root gives 0 and its grandchild 2. A missing or destroyed transform also gives 0, so it sorts
// along with the roots.
int32_t CanvasRebuildRegistry::AncestorCount(qv::Ref<TarvoEngine::Transform> transform)
{
    if (transform == nullptr)
        return 0;
    int32_t count = 0;
    for (qv::Ref<TarvoEngine::Transform> t = transform->get_parent(); t != nullptr; t = t->get_parent())
        ++count;
    return count;
}

int32_t CanvasRebuildRegistry::CompareByDepth(qv::Ref<IRebuildable> x, qv::Ref<IRebuildable> y)
{
    // Negative when x is nearer the root, so parents are laid out before their children: depths 1
    // and 3 give -2. Neither element may be null, which DropInvalidElements sees to before the
    // sort.
    return AncestorCount(x->GetRebuildTransform()) - AncestorCount(y->GetRebuildTransform());
}

void CanvasRebuildRegistry::DropInvalidElements()
{
    for (bool layout : {true, false})
    {
        qv::Ref<RebuildQueue> queue = layout ? m_LayoutQueue : m_GraphicQueue;
        // Going backwards keeps RemoveAt from skipping anything, as only elements already visited
        // move down.
        for (int32_t i = queue->Count() - 1; i >= 0; --i)
        {
            qv::Ref<IRebuildable> element = queue->get_Item(i);
            if (element.IsNull())
            {
                queue->RemoveAt(i);
                continue;
            }
            try
            {
                if (!element->IsElementDestroyed())
                    continue;
                // Removal comes before the notification, so an element whose callback throws is
                // still gone from the queue. If IsElementDestroyed itself throws, the element
                // stays queued.
                queue->RemoveAt(i);
                if (layout)
                    element->OnLayoutRebuildDone();
                else
                    element->OnGraphicRebuildDone();
            }
            catch (System::Exception* e)
            {
                LogElementFailure(e, element);
            }
        }
    }
}

void CanvasRebuildRegistry::RunStages(qv::Ref<RebuildQueue> queue, CanvasUpdateStage first, CanvasUpdateStage last)
{
    // Stages form the outer loop, so each stage covers the whole queue before the next begins. For
    // A and B the calls run A BeforeLayout, B BeforeLayout, A Layout and so on. An element added
    // during Layout has missed BeforeLayout.
    for (int32_t stage = static_cast<int32_t>(first); stage <= static_cast<int32_t>(last); ++stage)
        // The count is read again every step: elements added during the pass run too.
        for (int32_t j = 0; j < queue->Count(); ++j)
        {
            qv::Ref<IRebuildable> element = queue->get_Item(j);
            try
            {
                // Checked anew at each step, because an earlier callback may have destroyed the
                // element. One that throws in a stage is still called in the next.
                if (IsUpdatable(element))
                    element->RebuildStage(static_cast<CanvasUpdateStage>(stage));
            }
            catch (System::Exception* e)
            {
                LogElementFailure(e, element);
            }
        }
}

void CanvasRebuildRegistry::NotifyDone(qv::Ref<RebuildQueue> queue, bool layout)
{
    for (int32_t j = 0; j < queue->Count(); ++j)
    {
        qv::Ref<IRebuildable> element = queue->get_Item(j);
        try
        {
            // Only null entries are skipped; an element destroyed during the pass is still
            // notified, unlike in RunStages.
            if (element.IsNull())
                continue;
            if (layout)
                element->OnLayoutRebuildDone();
            else
                element->OnGraphicRebuildDone();
        }
        catch (System::Exception* e)
        {
            LogElementFailure(e, element);
        }
    }
}

void CanvasRebuildRegistry::RunUpdate()
{
    // Whatever leaves the pass, the next frame starts idle with empty queues.
    struct PassReset
    {
        qv::Ref<CanvasRebuildRegistry> registry;
        ~PassReset()
        {
            registry->m_RunningLayout = false;
            registry->m_RunningGraphics = false;
            registry->m_LayoutQueue->Clear();
            registry->m_GraphicQueue->Clear();
        }
    } reset{this};

    // Runs before either flag is set, so its done callbacks can still remove elements without
    // being refused.
    DropInvalidElements();
    m_RunningLayout = true;
    try
    {
        m_LayoutQueue->Sort(S().s_SortLayoutFunction);
    }
    catch (System::Exception* e)
    {
        // A transform query that fails leaves the queue in its order.
        TarvoEngine::Debug::LogException(e);
    }
    RunStages(m_LayoutQueue, CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::AfterLayout);
    NotifyDone(m_LayoutQueue, true);
    m_LayoutQueue->Clear();
    m_RunningLayout = false;

    // Sits between the passes, with layout finished and both flags down. It's outside the try
    // blocks, so an exception here skips the graphic pass, and PassReset then empties that queue.
    RectClipperRegistry::Instance()->CullAll();

    m_RunningGraphics = true;
    RunStages(m_GraphicQueue, CanvasUpdateStage::BeforeRender, CanvasUpdateStage::LateBeforeRender);
    NotifyDone(m_GraphicQueue, false);
    m_GraphicQueue->Clear();
    m_RunningGraphics = false;
}

void CanvasRebuildRegistry::LogElementFailure(qv::Ref<System::Exception> e, qv::Ref<IRebuildable> element)
{
    qv::Ref<TarvoEngine::Transform> context;
    // This runs inside the callers' catch blocks, so a second exception from the same faulty
    // element would escape and end the whole pass if it weren't caught here.
    if (!element.IsNull())
        try
        {
            context = element->GetRebuildTransform();
        }
        catch (System::Exception*)
        {
            // The failure is logged without a context.
        }
    TarvoEngine::Debug::LogException(e, context);
}

void CanvasRebuildRegistry::LogRefused(const char* suffix, qv::Ref<IRebuildable> element)
{
    qv::Ref<System::Object> object = qv::ToObject(element.get());
    // A null element can get this far, since AddToGraphicQueue tests the flag without checking for
    // null.
    const std::string name = object == nullptr ? std::string("null") : object->ToString()->ToUtf8();
    // An element that isn't an engine object gives a null context, and the message is logged
    // without one.
    qv::Ref<TarvoEngine::Object> context = qv::As<TarvoEngine::Object>(element);
    TarvoEngine::Debug::LogError(System::String::FromUtf8(name + suffix), context);
}
} // namespace TarvoEngine::UI
