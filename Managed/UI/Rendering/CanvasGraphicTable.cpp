/*
 * Holds one map from canvas to graphics behind an instance made on demand. Graphics enter and
 * leave it through the static register and unregister calls, and GetGraphics reads the same lists
 * those calls change.
 */
#include "Managed/UI/Rendering/CanvasGraphicTable.h"

QV_DEFINE_TYPE(TarvoEngine::UI::CanvasGraphicTable, "TarvoEngine.UI", "CanvasGraphicTable")
{
    using T = TarvoEngine::UI::CanvasGraphicTable;
    t.StaticField("s_Instance", &T::Statics::s_Instance, qv::kFieldAttrPrivate);
    t.StaticField("s_EmptyGraphics", &T::Statics::s_EmptyGraphics, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
void CanvasGraphicTable::Constructor()
{
    m_Graphics = qv::New<CanvasGraphicMap>(qv::New<IdentityComparer<qv::Ref<TarvoEngine::Canvas>>>());
}

qv::Ref<CanvasGraphicTable> CanvasGraphicTable::Instance()
{
    Statics& s = S();
    if (s.s_Instance.IsNull())
        s.s_Instance = qv::New<CanvasGraphicTable>();
    return s.s_Instance;
}

void CanvasGraphicTable::RegisterGraphic(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<Graphic> graphic)
{
    if (canvas == nullptr)
        return;
    qv::Ref<CanvasGraphicMap> map = Instance()->m_Graphics;
    qv::Ref<GraphicList> graphics;
    // The list is shared by reference, so adding to it needs no write back to the map.
    if (map->TryGetValue(canvas, graphics))
    {
        graphics->AddUnique(graphic);
        return;
    }
    graphics = qv::New<GraphicList>();
    graphics->Add(graphic);
    map->Add(canvas, graphics);
}

void CanvasGraphicTable::UnregisterGraphic(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<Graphic> graphic)
{
    if (canvas == nullptr)
        return;
    qv::Ref<CanvasGraphicMap> map = Instance()->m_Graphics;
    qv::Ref<GraphicList> graphics;
    if (!map->TryGetValue(canvas, graphics))
        return;
    graphics->Remove(graphic);
    // A later registration starts a new list, so a reader must not keep the old one across
    // changes; it would no longer follow the canvas.
    if (graphics->Count() == 0)
        map->Remove(canvas);
}

qv::Ref<GraphicList> CanvasGraphicTable::GetGraphics(qv::Ref<TarvoEngine::Canvas> canvas)
{
    qv::Ref<GraphicList> graphics;
    // The list is handed out uncopied, so registrations made while a caller walks it change what
    // it is walking.
    if (Instance()->m_Graphics->TryGetValue(canvas, graphics))
        return graphics;
    return S().s_EmptyGraphics;
}
} // namespace TarvoEngine::UI
