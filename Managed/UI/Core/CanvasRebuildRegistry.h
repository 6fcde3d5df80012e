#pragma once
// The once-a-frame rebuild of the UI: elements whose layout or graphics changed queue themselves
// once, and the canvases' will-render event runs the three layout stages (parents before children),
// the clippers, the two graphic stages and the done notifications, then empties both queues. A
// failing element, notification or clipper is logged and the pass goes on; both queues and both
// running flags are reset however the pass ends, so one bad element never stops later frames.
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Core/IndexedList.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>

namespace TarvoEngine::UI
{
enum class CanvasUpdateStage : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};
} // namespace TarvoEngine::UI
QV_ENUM(TarvoEngine::UI::CanvasUpdateStage, "TarvoEngine.UI", "CanvasUpdateStage")

namespace TarvoEngine::UI
{
// What the rebuild queues hold.
class IRebuildable
{
    QV_INTERFACE(IRebuildable)
  public:
    virtual void RebuildStage(CanvasUpdateStage stage) = 0;
    // The element's transform: the layout queue's depth order and the context of its failures.
    virtual qv::Ref<TarvoEngine::Transform> GetRebuildTransform() = 0;
    // The layout pass that held the element is over, or the element left the layout queue.
    virtual void OnLayoutRebuildDone() = 0;
    virtual void OnGraphicRebuildDone() = 0;
    virtual bool IsElementDestroyed() = 0;

  protected:
    ~IRebuildable() = default;
};

using RebuildQueue = IndexedList<qv::Ref<IRebuildable>>;
using RebuildComparison = System::Comparison<qv::Ref<IRebuildable>>;

#define TARVO_UI_CANVAS_REBUILD_REGISTRY_FIELDS(F)                                                                     \
    F(private_nonserialized, bool, m_RunningLayout, )                                                                  \
    F(private_nonserialized, bool, m_RunningGraphics, )                                                                \
    F(private_nonserialized, qv::Ref<RebuildQueue>, m_LayoutQueue, )                                                   \
    F(private_nonserialized, qv::Ref<RebuildQueue>, m_GraphicQueue, )
#define TARVO_UI_CANVAS_REBUILD_REGISTRY_STATICS(F)                                                                    \
    F(private, qv::Ref<CanvasRebuildRegistry>, s_Instance, )                                                           \
    F(private, qv::Ref<RebuildComparison>, s_SortLayoutFunction, )
class CanvasRebuildRegistry final : public System::Object
{
    QV_CLASS(CanvasRebuildRegistry, System::Object)
    QV_FIELDS(CanvasRebuildRegistry, TARVO_UI_CANVAS_REBUILD_REGISTRY_FIELDS)
    QV_STATICS(CanvasRebuildRegistry, TARVO_UI_CANVAS_REBUILD_REGISTRY_STATICS)
  public:
    // Makes both queues and subscribes the update to the canvases' will-render event for good.
    void Constructor();
    static void StaticConstructorBody(Statics& s);

    // Made on the first call.
    static qv::Ref<CanvasRebuildRegistry> Instance();
    static void RegisterForLayoutRebuild(qv::Ref<IRebuildable> element) { TryRegisterForLayoutRebuild(element); }
    static bool TryRegisterForLayoutRebuild(qv::Ref<IRebuildable> element)
    {
        return Instance()->AddToLayoutQueue(element);
    }
    static bool RegisterForGraphicRebuild(qv::Ref<IRebuildable> element)
    {
        return Instance()->AddToGraphicQueue(element);
    }
    static void UnregisterFromRebuild(qv::Ref<IRebuildable> element);
    static bool IsRunningLayout() { return Instance()->m_RunningLayout; }
    static bool IsRunningGraphics() { return Instance()->m_RunningGraphics; }

    // False when an equal element is queued already; allowed at any time.
    bool AddToLayoutQueue(qv::Ref<IRebuildable> element);
    // Refused with an error during the graphic pass.
    bool AddToGraphicQueue(qv::Ref<IRebuildable> element);
    // Refused with an error during its own pass; else the done notification (queued or not), then
    // the removal. A null element raises null reference.
    void RemoveFromLayoutQueue(qv::Ref<IRebuildable> element);
    void RemoveFromGraphicQueue(qv::Ref<IRebuildable> element);

    // False for null and for a destroyed engine object; true for anything else.
    static bool IsUpdatable(qv::Ref<IRebuildable> element);
    // Ancestors above the transform (a root 0, a missing or destroyed one 0).
    static int32_t AncestorCount(qv::Ref<TarvoEngine::Transform> transform);
    static int32_t CompareByDepth(qv::Ref<IRebuildable> x, qv::Ref<IRebuildable> y);

    // The will-render handler.
    void RunUpdate();

  private:
    void DropInvalidElements();
    static void RunStages(qv::Ref<RebuildQueue> queue, CanvasUpdateStage first, CanvasUpdateStage last);
    static void NotifyDone(qv::Ref<RebuildQueue> queue, bool layout);
    static void LogElementFailure(qv::Ref<System::Exception> e, qv::Ref<IRebuildable> element);
    static void LogRefused(const char* prefix, qv::Ref<IRebuildable> element);
};
#undef TARVO_UI_CANVAS_REBUILD_REGISTRY_FIELDS
#undef TARVO_UI_CANVAS_REBUILD_REGISTRY_STATICS
} // namespace TarvoEngine::UI
