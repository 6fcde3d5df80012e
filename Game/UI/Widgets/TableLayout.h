#pragma once
// Arranges the children of its object in a grid whose columns are as wide as their widest child
// and whose rows are as tall as their tallest, measured from the children's widget bounds (every
// column and row box starts at the origin). After each layout it keeps a surrounding scrollable or
// clipping panel in step and calls onReposition (also with no children). A Reposition before Start
// only asks for one at the next LateUpdate.
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
struct TableRepositioned final : qv::DelegateOf<void()>
{
    QV_DELEGATE(TableRepositioned, void())
};
using TableChildList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>;
using TransformComparison = System::Comparison<qv::Ref<TarvoEngine::Transform>>;

#define GAME_TABLE_LAYOUT_FIELDS(F)                                                                                    \
    F(public, int32_t, columns, 0)                                                                                     \
    F(public, int32_t, direction, 0)                                                                                   \
    F(public, TarvoEngine::Vector2, spacing, )                                                                         \
    F(public, bool, sorted, false)                                                                                     \
    F(public, bool, hideInactive, true)                                                                                \
    F(public, bool, repositionNow, false)                                                                              \
    F(public, bool, keepWithinPanel, false)                                                                            \
    F(public_nonserialized, qv::Ref<TableRepositioned>, onReposition, )                                                \
    F(private_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                            \
    F(private_nonserialized, qv::Ref<DraggablePanelWidget>, draggablePanel, )                                          \
    F(private_nonserialized, bool, started, false)                                                                     \
    F(private_nonserialized, qv::Ref<TableChildList>, children, qv::New<TableChildList>())
#define GAME_TABLE_LAYOUT_STATICS(F) F(private, qv::Ref<TransformComparison>, nameComparer, )
class TableLayout final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TableLayout, TarvoEngine::GameBehaviour)
    QV_FIELDS(TableLayout, GAME_TABLE_LAYOUT_FIELDS)
    QV_STATICS(TableLayout, GAME_TABLE_LAYOUT_STATICS)
  public:
    using OnReposition = TableRepositioned;
    static constexpr int32_t kDown = 0, kUp = 1;

    // The cached list, rebuilt when empty (live children; active ones only with hideInactive;
    // sorted by name when asked).
    qv::Ref<TableChildList> get_Children();
    // By the objects' names in the invariant culture.
    static int32_t SortByName(qv::Ref<TarvoEngine::Transform> a, qv::Ref<TarvoEngine::Transform> b);
    void Reposition();
    void Start();
    void LateUpdate();

  private:
    void RepositionVariableSize(qv::Ref<TableChildList> list);
};
#undef GAME_TABLE_LAYOUT_FIELDS
#undef GAME_TABLE_LAYOUT_STATICS
} // namespace Game
