#pragma once
// Deferred layout: a change asks for a rebuild of its rect, which finds the layout root (the top of
// the unbroken chain of ancestors that each hold an enabled group driver) and queues one pooled
// request per root in the rebuild registry. In the layout stage a request runs four passes over the
// root's subtree: horizontal sizes (children first), horizontal drivers (parents first, self
// drivers before groups), then the vertical pair. LayoutSizeQueries resolves a rect's sizes by the
// priorities of its size sources.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Layout/LayoutInterfaces.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

#include <cstdint>

namespace TarvoEngine::UI
{
using LayoutComponentList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>;
// What a pass does with each component of a rect.
using LayoutAction = void (*)(qv::Ref<TarvoEngine::Component> component);

class LayoutRebuildRequest;
using LayoutRequestPool = RecyclePool<qv::Ref<LayoutRebuildRequest>>;

#define TARVO_UI_LAYOUT_REBUILD_REQUEST_FIELDS(F)                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::RectTransform>, m_Root, )                                            \
    F(public, int32_t, m_RootHash, )
#define TARVO_UI_LAYOUT_REBUILD_REQUEST_STATICS(F) F(private, qv::Ref<LayoutRequestPool>, s_Pool, )
class LayoutRebuildRequest final : public System::Object, public IRebuildable
{
    QV_CLASS(LayoutRebuildRequest, System::Object)
    QV_FIELDS(LayoutRebuildRequest, TARVO_UI_LAYOUT_REBUILD_REQUEST_FIELDS)
    QV_STATICS(LayoutRebuildRequest, TARVO_UI_LAYOUT_REBUILD_REQUEST_STATICS)
  public:
    // The pool, and the subscription to the engine's notice that driven properties were re-applied.
    static void StaticConstructorBody(Statics& s);

    static void RequestRebuild(qv::Ref<TarvoEngine::RectTransform> rect);
    // A destroyed or missing root queues nothing; a root queued already sends the request back.
    static void QueueRoot(qv::Ref<TarvoEngine::RectTransform> root);
    // The four passes at once, outside the registry.
    static void RebuildNow(qv::Ref<TarvoEngine::RectTransform> root);
    static void OnDrivenPropertiesReapplied(qv::Ref<TarvoEngine::RectTransform> rect) { RequestRebuild(rect); }
    // Removes the behaviours that are not active and enabled; other components stay.
    static void RemoveDisabledBehaviours(qv::Ref<LayoutComponentList> components);
    static bool HasEnabledGroup(qv::Ref<TarvoEngine::RectTransform> rect, qv::Ref<LayoutComponentList> scratch);
    static bool HasEnabledDriver(qv::Ref<TarvoEngine::RectTransform> rect, qv::Ref<LayoutComponentList> scratch);
    static void RunSizePass(qv::Ref<TarvoEngine::RectTransform> rect, LayoutAction action);
    static void RunDriverPass(qv::Ref<TarvoEngine::RectTransform> rect, LayoutAction action);
    static qv::Ref<LayoutRequestPool> GetPool() { return S().s_Pool; }

    void Setup(qv::Ref<TarvoEngine::RectTransform> root);
    void Reset();
    qv::Ref<TarvoEngine::RectTransform> GetRoot() const { return m_Root; }

    void RebuildStage(CanvasUpdateStage stage) override;
    qv::Ref<TarvoEngine::Transform> GetRebuildTransform() override { return m_Root; }
    void OnLayoutRebuildDone() override;
    void OnGraphicRebuildDone() override {}
    bool IsElementDestroyed() override { return m_Root == nullptr; }

    // Equal for the same root (by identity); the root's hash is only the bucket key, so two roots
    // whose hashes collide are still two requests.
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override { return m_RootHash; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_UI_LAYOUT_REBUILD_REQUEST_FIELDS
#undef TARVO_UI_LAYOUT_REBUILD_REQUEST_STATICS

// Chooses one value of a size source.
using LayoutSizeSelector = float (*)(ILayoutSizeSource& source);

class LayoutSizeQueries final : public System::Object
{
    QV_CLASS(LayoutSizeQueries, System::Object)
  public:
    LayoutSizeQueries() = default;
    // Axis 0 the width query, any other the height query.
    static float MinSizeOf(qv::Ref<TarvoEngine::RectTransform> rect, int32_t axis);
    static float PreferredSizeOf(qv::Ref<TarvoEngine::RectTransform> rect, int32_t axis);
    static float FlexibleSizeOf(qv::Ref<TarvoEngine::RectTransform> rect, int32_t axis);
    static float MinWidthOf(qv::Ref<TarvoEngine::RectTransform> rect);
    // Never below the resolved minimum.
    static float PreferredWidthOf(qv::Ref<TarvoEngine::RectTransform> rect);
    static float FlexibleWidthOf(qv::Ref<TarvoEngine::RectTransform> rect);
    static float MinHeightOf(qv::Ref<TarvoEngine::RectTransform> rect);
    static float PreferredHeightOf(qv::Ref<TarvoEngine::RectTransform> rect);
    static float FlexibleHeightOf(qv::Ref<TarvoEngine::RectTransform> rect);
    // The higher priority wins, the larger value within one priority (the earlier source on a tie);
    // negative values and disabled behaviours take no part; the default when nothing reports. 0 for
    // a missing rect.
    static float ResolveProperty(qv::Ref<TarvoEngine::RectTransform> rect, LayoutSizeSelector selector,
                                 float defaultValue);
    static float ResolveProperty(qv::Ref<TarvoEngine::RectTransform> rect, LayoutSizeSelector selector,
                                 float defaultValue, qv::Ref<TarvoEngine::Component>& source);
};
} // namespace TarvoEngine::UI
