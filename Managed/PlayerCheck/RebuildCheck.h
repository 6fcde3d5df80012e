#pragma once
// The ui-rebuild data's check scripts. LayoutLog, on each rect of a three-level tree
// (PlayerCheck.RebuildRoot > PlayerCheck.RebuildMiddle > PlayerCheck.RebuildLeaf), is a layout group
// that prints each layout call ("RebuildCheck: <frame> <object> <call>"). RebuildCheck, on the
// overlay canvas, asks for a rebuild of the leaf every 10 frames and queues itself for a graphic
// rebuild; it prints "queued", "late-update" and its graphic stages with the frame. In each of its
// before-render stages it builds two quads through one shared vertex helper and one shared mesh
// into the renderers of PlayerCheck.RebuildRed (red, screen pixels x 10..50, y 10..50 from the
// bottom) and PlayerCheck.RebuildGreen (green, x 60..100), which it clears again the frame after,
// over a camera clearing to blue: a frame shows the quads only when its own rebuild made them.
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Layout/LayoutInterfaces.h"
#include "Managed/UI/Rendering/VertexHelper.h"

namespace PlayerCheck
{
class LayoutLog : public TarvoEngine::GameBehaviour,
                  public TarvoEngine::UI::ILayoutSizeSource,
                  public TarvoEngine::UI::ILayoutGroupDriver
{
    QV_CLASS(LayoutLog, TarvoEngine::GameBehaviour)
  public:
    LayoutLog() = default;
    void GatherHorizontalSizes() override { Print("horizontal-size"); }
    void GatherVerticalSizes() override { Print("vertical-size"); }
    void ApplyHorizontalLayout() override { Print("horizontal-driver"); }
    void ApplyVerticalLayout() override { Print("vertical-driver"); }
    float MinWidth() override { return -1; }
    float PreferredWidth() override { return -1; }
    float FlexibleWidth() override { return -1; }
    float MinHeight() override { return -1; }
    float PreferredHeight() override { return -1; }
    float FlexibleHeight() override { return -1; }
    int32_t LayoutPriority() override { return 0; }

  private:
    void Print(const char* call);
};

#define TARVO_REBUILD_CHECK_FIELDS(F)                                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::RectTransform>, m_Leaf, )                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::CanvasRenderer>, m_Red, )                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::CanvasRenderer>, m_Green, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::UI::VertexHelper>, m_Helper, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, m_Mesh, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, m_White, )                                               \
    F(private_nonserialized, bool, m_QueuedThisFrame, )
class RebuildCheck : public TarvoEngine::GameBehaviour, public TarvoEngine::UI::IRebuildable
{
    QV_CLASS(RebuildCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(RebuildCheck, TARVO_REBUILD_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    void LateUpdate();

    void RebuildStage(TarvoEngine::UI::CanvasUpdateStage stage) override;
    qv::Ref<TarvoEngine::Transform> GetRebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override;
    bool IsElementDestroyed() override { return !IsNativeObjectAlive(); }

  private:
    void BuildQuads();
};
#undef TARVO_REBUILD_CHECK_FIELDS
} // namespace PlayerCheck
