#pragma once
// On the object whose children are a list's items: whenever a drag of the draggable panel above
// ends (release, momentum stop, a scroll bar's drag) it springs the panel so the item nearest to
// where the list would have coasted ends exactly in the window's centre, and remembers that item.
// The centre is corrected by the momentum at release, so a fling centres the item it was heading
// for; axes the panel does not drag never move. Code may also centre a given child (CenterOn).
// Without a draggable panel above it, it notes so once in the log and switches itself off (a list
// centred only by code, as the level row, has none).
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/SpringPanel.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_CENTER_ON_CHILD_FIELDS(F)                                                                                 \
    F(public, float, springStrength, 8.0f)                                                                             \
    F(public_nonserialized, qv::Ref<SpringPanelFinished>, finishedCallback, )                                          \
    F(private_nonserialized, qv::Ref<DraggablePanelWidget>, draggablePanel, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, centeredObject, )
class CenterOnChild final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CenterOnChild, TarvoEngine::GameBehaviour)
    QV_FIELDS(CenterOnChild, GAME_CENTER_ON_CHILD_FIELDS)
  public:
    qv::Ref<TarvoEngine::GameObject> get_CenteredObject() const { return centeredObject; }
    // The level row's own centring: records the child (its motion is the screen's).
    void CenterOn(qv::Ref<TarvoEngine::GameObject> child, bool immediate, float strength);
    void OnEnable() { Recenter(); }
    void OnDragFinished();
    void Recenter();
};
#undef GAME_CENTER_ON_CHILD_FIELDS
} // namespace Game
