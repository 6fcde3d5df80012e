/*
 * Gives each child of a transform a local position from a pair of running cell indices. Start
 * opens the gate that Relayout checks, and Update repeats the layout when the pending flag is set.
 * Relayout settles the steps, walks the children directly or through a reused, sorted list of
 * entries, and passes each one to Place, which moves it and advances the indices.
 */
#include "Game/UI/Widgets/WidgetGrid.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::GridChild, "", "GridChild") {}
QV_DEFINE_TYPE(Game::WidgetGrid, "", "WidgetGrid")
{
    t.Method<&WidgetGrid::CompareNames>("CompareNames");
    t.Method<&WidgetGrid::CompareChildren>("CompareChildren");
    t.Method<&WidgetGrid::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetGrid::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetGrid::Relayout>("Relayout");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Vector3;

int32_t WidgetGrid::CompareNames(qv::Ref<TarvoEngine::Transform> a, qv::Ref<TarvoEngine::Transform> b)
{
    return System::String::Compare(a->get_name(), b->get_name(), System::StringComparison::InvariantCulture);
}

int32_t WidgetGrid::CompareChildren(qv::Ref<GridChild> a, qv::Ref<GridChild> b)
{
    return System::String::Compare(a->name, b->name, System::StringComparison::InvariantCulture);
}

void WidgetGrid::Start()
{
    // Set before the call, as Relayout would otherwise only mark itself pending.
    started = true;
    Relayout();
}

void WidgetGrid::Update()
{
    if (relayoutPending)
    {
        // Cleared before the layout, so a request raised while it runs is kept for the next
        // Update.
        relayoutPending = false;
        Relayout();
    }
}

// Writes the default into the field itself, so the next layout finds a finite step and stays
// silent. One message covers both steps.
void WidgetGrid::CheckSteps()
{
    if (std::isfinite(stepX) && std::isfinite(stepY))
        return;
    if (!std::isfinite(stepX))
        stepX = kDefaultStep;
    if (!std::isfinite(stepY))
        stepY = kDefaultStep;
    GameDebug::Warn(System::String::Concat(L::GridStepNotFinite(), get_gameObject()->get_name()), this);
}

// Direction 0 runs i along x and j down y; any other value swaps the two. With perLine 3 and steps
// of 200, the fourth child has i = 0 and j = 1 and lands at (0, -200), or at (200, 0) when
// swapped. The child's own z is kept.
void WidgetGrid::Place(const qv::Ref<TarvoEngine::Transform>& child, int32_t& i, int32_t& j)
{
    const float z = child->get_localPosition().z;
    child->set_localPosition(direction == 0 ? Vector3{float(i) * stepX, -(float(j) * stepY), z}
                                            : Vector3{float(j) * stepX, -(float(i) * stepY), z});
    // A perLine of 0 or less never wraps, so all children share one line.
    if (perLine > 0 && i + 1 >= perLine)
    {
        i = 0;
        ++j;
    }
    else
        ++i;
}

void WidgetGrid::Relayout()
{
    if (!started)
    {
        relayoutPending = true;
        return;
    }
    CheckSteps();
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const int32_t count = own->get_childCount();
    int32_t i = 0, j = 0;
    if (sortByName)
    {
        // The kept entries are refilled, so a steady relayout makes only the names.
        int32_t used = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            qv::Ref<TarvoEngine::Transform> child = own->GetChild(k);
            // A child left out here takes no cell, so the grid closes up over it.
            if (!qv::IsLive(child.get()) || (skipInactive && !SceneUtil::GetActive(child->get_gameObject())))
                continue;
            qv::Ref<GridChild> entry;
            if (used < sorted->get_Count())
                entry = sorted->get_Item(used);
            else
            {
                entry = qv::New<GridChild>();
                sorted->Add(entry);
            }
            entry->transform = child;
            entry->name = child->get_name();
            ++used;
        }
        // Entries left from a longer layout must go before the sort, or their old transforms would
        // be mixed in with the current children. With 5 kept and 3 used, two are removed from
        // index 3.
        if (sorted->get_Count() > used)
            sorted->RemoveRange(used, sorted->get_Count() - used);
        // Made once and shared through the statics by all grids.
        if (!S().nameComparer)
            S().nameComparer = qv::MakeDelegate<GridNameComparison, &WidgetGrid::CompareChildren>();
        sorted->Sort(S().nameComparer);
        for (int32_t k = 0; k < used; ++k)
        {
            qv::Ref<GridChild> entry = sorted->get_Item(k);
            Place(entry->transform, i, j);
            // The name is dropped after placing, so the kept entry doesn't hold the string until
            // the next layout.
            entry->name = nullptr;
        }
    }
    else
        for (int32_t k = 0; k < count; ++k)
        {
            qv::Ref<TarvoEngine::Transform> child = own->GetChild(k);
            if (skipInactive && !SceneUtil::GetActive(child->get_gameObject()))
                continue;
            Place(child, i, j);
        }
    // Comes last, when the children already have their new positions.
    qv::Ref<DraggablePanelWidget> draggable = SceneUtil::FindInParents<DraggablePanelWidget>(get_gameObject());
    if (qv::IsLive(draggable.get()))
        draggable->UpdateScrollbars(true);
}
} // namespace Game
