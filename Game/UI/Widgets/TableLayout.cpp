/*
 * Reposition empties the child cache, has get_Children fill it again and passes the list to
 * RepositionVariableSize, which measures the cells in one pass and places them in a second. List
 * order decides which cell a child gets, so sorting has to be finished before the layout. Start
 * makes the first layout; after that LateUpdate turns a set repositionNow into one more.
 */
#include "Game/UI/Widgets/TableLayout.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Platform/Qorvex/Reflection.h"

#include <vector>

QV_DEFINE_NESTED_DELEGATE(Game::TableLayout::OnReposition, "", "OnReposition", Game::TableLayout)
QV_DEFINE_TYPE(Game::TableLayout, "", "TableLayout")
{
    t.Method<&TableLayout::get_Children>("get_Children");
    t.Method<&TableLayout::SortByName>("SortByName");
    t.Method<&TableLayout::Reposition>("Reposition");
    t.Method<&TableLayout::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TableLayout::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Bounds;
using TarvoEngine::Vector3;

qv::Ref<TableChildList> TableLayout::get_Children()
{
    // A filled cache is returned as it is, so children added or hidden later show up only after
    // Reposition has cleared it. Callers get the member list itself, not a copy.
    if (children->get_Count() > 0)
        return children;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const int32_t count = own->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::Transform> child = own->GetChild(i);
        if (!qv::IsLive(child.get()) || !qv::IsLive(child->get_gameObject().get()))
            continue;
        if (hideInactive && !SceneUtil::GetActive(child->get_gameObject()))
            continue;
        children->Add(child);
    }
    if (sorted)
    {
        // The delegate is created on first use and shared by all tables through the static.
        if (!S().nameComparer)
            S().nameComparer = qv::MakeDelegate<TransformComparison, &TableLayout::SortByName>();
        children->Sort(S().nameComparer);
    }
    return children;
}

int32_t TableLayout::SortByName(qv::Ref<TarvoEngine::Transform> a, qv::Ref<TarvoEngine::Transform> b)
{
    return System::String::Compare(a->get_name(), b->get_name(), System::StringComparison::InvariantCulture);
}

void TableLayout::Reposition()
{
    if (!started)
    {
        repositionNow = true;
        return;
    }
    // Without this, get_Children would hand back the old list.
    children->Clear();
    qv::Ref<TableChildList> list = get_Children();
    if (list->get_Count() > 0)
        RepositionVariableSize(list);
    // A draggable panel takes precedence over a plain one. Both stay null unless Start was told to
    // keep the table within its panel.
    if (qv::IsLive(draggablePanel.get()))
    {
        draggablePanel->UpdateScrollbars(true);
        draggablePanel->ConstrainToClip(true);
    }
    else if (qv::IsLive(panel.get()))
        panel->KeepInside(get_transform(), true);
    if (qv::Ref<OnReposition> callback = onReposition; callback)
        callback->Invoke();
}

void TableLayout::RepositionVariableSize(qv::Ref<TableChildList> list)
{
    const int32_t n = list->get_Count();
    const int32_t perRow = columns > 0 ? columns : n;
    // The extra row holds a partly filled last one: 7 children in 3 columns need 7 / 3 + 1 = 3
    // rows. With 6 children the third row stays unused. Without a column count everything goes
    // into one row.
    const int32_t rows = columns > 0 ? n / columns + 1 : 1;
    const Bounds empty = Bounds::Make(Vector3{0, 0, 0}, Vector3{0, 0, 0});
    std::vector<Bounds> cells(size_t(rows) * size_t(perRow), empty);
    std::vector<Bounds> columnBoxes(size_t(perRow), empty);
    std::vector<Bounds> rowBoxes(size_t(rows), empty);

    int32_t r = 0, c = 0;
    // Measuring comes first because a column's width can depend on a child in a later row.
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::Transform> t = list->get_Item(i);
        Bounds b = WidgetMath::RelativeWidgetBounds(t);
        const Vector3 scale = t->get_localScale();
        // The bounds are multiplied by the child's own scale, so that a child scaled by 2 takes
        // twice the room.
        b.SetMinMax(Vector3::Scale(b.get_min(), scale), Vector3::Scale(b.get_max(), scale));
        cells[size_t(r) * size_t(perRow) + size_t(c)] = b;
        columnBoxes[size_t(c)].Encapsulate(b);
        rowBoxes[size_t(r)].Encapsulate(b);
        // With columns at 0 the first test is true at once, and the second keeps the row from
        // ending.
        if (++c >= columns && columns > 0)
        {
            c = 0;
            ++r;
        }
    }

    float x = 0.0f, y = 0.0f;
    r = c = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::Transform> t = list->get_Item(i);
        const Bounds& b = cells[size_t(r) * size_t(perRow) + size_t(c)];
        const Bounds& col = columnBoxes[size_t(c)];
        const Bounds& row = rowBoxes[size_t(r)];
        Vector3 p = t->get_localPosition();
        // The child's own bounds cancel out, leaving x + spacing.x - col.min.x, so all children of
        // a column get the same x. A column minimum of -50 with spacing 2 puts the first column at
        // 52.
        p.x = x + b.get_extents().x - b.get_center().x + spacing.x + (b.get_min().x - col.get_min().x);
        // Going down, this centres the child in its row: a child from -10 to 10 in a row 40 high,
        // with y and spacing at 0, lands at -10 - 10 = -20.
        p.y = (direction == kUp ? y + b.get_extents().y : -y - b.get_extents().y) - b.get_center().y +
              ((b.get_max().y - b.get_min().y - row.get_max().y + row.get_min().y) * 0.5f - spacing.y);
        t->set_localPosition(p);
        // Spacing counts on both sides of a cell, hence twice between neighbours.
        x += col.get_max().x - col.get_min().x + spacing.x * 2.0f;
        if (++c >= columns && columns > 0)
        {
            c = 0;
            ++r;
            // row was bound before r moved on, so it is still the row just finished.
            y += row.get_size().y + spacing.y * 2.0f;
            x = 0.0f;
        }
    }
}

void TableLayout::Start()
{
    // Has to be set before the call below, which would otherwise only leave a request.
    started = true;
    if (keepWithinPanel)
    {
        panel = SceneUtil::FindInParents<WidgetPanel>(get_gameObject());
        draggablePanel = SceneUtil::FindInParents<DraggablePanelWidget>(get_gameObject());
    }
    Reposition();
}

void TableLayout::LateUpdate()
{
    if (repositionNow)
    {
        // Cleared before the layout, so a request made by a receiver during it survives until the
        // next LateUpdate.
        repositionNow = false;
        Reposition();
    }
}
} // namespace Game
