#pragma once
// Which enabled graphics belong to which canvas, so that a canvas's raycaster tests only its own.
// A canvas has an entry only while it has graphics; a canvas without any gets the one shared empty
// list. Entries of destroyed canvases stay until their graphics leave them.
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/IndexedList.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"

namespace TarvoEngine::UI
{
using GraphicList = IndexedList<qv::Ref<Graphic>>;
using CanvasGraphicMap = System::Collections::Generic::Dictionary<qv::Ref<TarvoEngine::Canvas>, qv::Ref<GraphicList>>;

#define TARVO_UI_CANVAS_GRAPHIC_TABLE_FIELDS(F) F(private_nonserialized, qv::Ref<CanvasGraphicMap>, m_Graphics, )
#define TARVO_UI_CANVAS_GRAPHIC_TABLE_STATICS(F)                                                                       \
    F(private, qv::Ref<CanvasGraphicTable>, s_Instance, )                                                              \
    F(private, qv::Ref<GraphicList>, s_EmptyGraphics, qv::New<GraphicList>())
class CanvasGraphicTable final : public System::Object
{
    QV_CLASS(CanvasGraphicTable, System::Object)
    QV_FIELDS(CanvasGraphicTable, TARVO_UI_CANVAS_GRAPHIC_TABLE_FIELDS)
    QV_STATICS(CanvasGraphicTable, TARVO_UI_CANVAS_GRAPHIC_TABLE_STATICS)
  public:
    // Canvases by identity.
    void Constructor();
    // Made on the first call.
    static qv::Ref<CanvasGraphicTable> Instance();
    // A missing or destroyed canvas is ignored; a second registration changes nothing.
    static void RegisterGraphic(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<Graphic> graphic);
    // The canvas's entry goes with its last graphic.
    static void UnregisterGraphic(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<Graphic> graphic);
    // The canvas's live list, else the shared empty one; callers only read it. A null canvas
    // raises argument null.
    static qv::Ref<GraphicList> GetGraphics(qv::Ref<TarvoEngine::Canvas> canvas);
};
#undef TARVO_UI_CANVAS_GRAPHIC_TABLE_FIELDS
#undef TARVO_UI_CANVAS_GRAPHIC_TABLE_STATICS
} // namespace TarvoEngine::UI
