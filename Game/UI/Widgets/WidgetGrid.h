#pragma once
// Lines up the direct children of its object on a grid of equal cells (stepX by stepY), in child
// order or sorted by name, leaving out inactive children when asked, and then refreshes the
// scroll bars of a draggable panel above it. A layout runs at Start and at the first Update after
// a request; a request before Start only marks it pending. A step that is not finite takes the
// default with one warning.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
#define GAME_GRID_CHILD_FIELDS(F)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Transform>, transform, ) F(public, qv::Ref<System::String>, name, )
// A child and its name, fetched once a layout: the sort compares names without asking each
// transform again (every ask makes a managed string).
class GridChild final : public System::Object
{
    QV_CLASS(GridChild, System::Object)
    QV_FIELDS(GridChild, GAME_GRID_CHILD_FIELDS)
};
#undef GAME_GRID_CHILD_FIELDS
using GridChildList = System::Collections::Generic::List<qv::Ref<GridChild>>;
using GridNameComparison = System::Comparison<qv::Ref<GridChild>>;

#define GAME_WIDGET_GRID_FIELDS(F)                                                                                     \
    F(public, int32_t, direction, 0)                                                                                   \
    F(public, int32_t, perLine, 0)                                                                                     \
    F(public, float, stepX, 200.0f)                                                                                    \
    F(public, float, stepY, 200.0f)                                                                                    \
    F(public, bool, relayoutPending, false)                                                                            \
    F(public, bool, sortByName, false)                                                                                 \
    F(public, bool, skipInactive, true)                                                                                \
    F(private_nonserialized, bool, started, false)                                                                     \
    F(private_nonserialized, qv::Ref<GridChildList>, sorted, qv::New<GridChildList>())
#define GAME_WIDGET_GRID_STATICS(F) F(private, qv::Ref<GridNameComparison>, nameComparer, )
class WidgetGrid final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetGrid, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetGrid, GAME_WIDGET_GRID_FIELDS)
    QV_STATICS(WidgetGrid, GAME_WIDGET_GRID_STATICS)
  public:
    static constexpr float kDefaultStep = 200.0f;

    // By the objects' names in the invariant culture.
    static int32_t CompareNames(qv::Ref<TarvoEngine::Transform> a, qv::Ref<TarvoEngine::Transform> b);
    // The same order on children whose names were fetched.
    static int32_t CompareChildren(qv::Ref<GridChild> a, qv::Ref<GridChild> b);
    void Start();
    void Update();
    // Before Start only marks the layout pending.
    void Relayout();
    bool get_SkipInactive() const { return skipInactive; }
    float get_StepX() const { return stepX; }

  private:
    void Place(const qv::Ref<TarvoEngine::Transform>& child, int32_t& i, int32_t& j);
    void CheckSteps();
};
#undef GAME_WIDGET_GRID_FIELDS
#undef GAME_WIDGET_GRID_STATICS
} // namespace Game
