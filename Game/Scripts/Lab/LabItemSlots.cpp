#include "Game/Scripts/Lab/LabItemSlots.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LabItemSlots, "", "LabItemSlots")
{
    t.Method<&LabItemSlots::Arrange>("Arrange");
    t.Method<&LabItemSlots::PickVariant>("PickVariant");
    t.Method<&LabItemSlots::UpdateText>("UpdateText");
}

namespace Game
{
qv::Ref<LabPieceList> LabItemSlots::ShownPieces() const
{
    qv::Ref<LabPieceList> shown = qv::New<LabPieceList>();
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::Renderer> piece = pieces->get_Item(i); qv::IsLive(piece.get()) && piece->get_enabled())
            shown->Add(piece);
    return shown;
}

void LabItemSlots::Arrange()
{
    qv::Ref<LabPieceList> shown = ShownPieces();
    const size_t n = static_cast<size_t>(shown->get_Count());
    if (qv::IsLive(model.get()))
    {
        if (n == 1)
            model->CurrentView = singleView;
        else if (n == 2)
            model->CurrentView = pairView;
        else if (n == 3)
            model->CurrentView = tripleView;
    }
    if (n > static_cast<size_t>(kMostPieces))
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::LabTooManyPieces(), get_gameObject()->get_name()),
                        get_gameObject());
    for (size_t i = 0; i < n && i < static_cast<size_t>(kMostPieces); ++i)
    {
        qv::Ref<TarvoEngine::Transform> anchor;
        if (n == 1)
            anchor = singleAnchor;
        else
        {
            qv::Ref<LabAnchorArray> anchors = n == 2 ? pairAnchors : tripleAnchors;
            if (!anchors.IsNull() && static_cast<int32_t>(i) < anchors->Length())
                anchor = anchors->Data()[i];
        }
        if (qv::IsLive(anchor.get()))
            shown->get_Item(static_cast<int32_t>(i))->get_transform()->set_position(anchor->get_position());
    }
    if (qv::IsLive(model.get()))
        model->RenderIcon();
}

void LabItemSlots::PickVariant()
{
    if (qv::IsLive(choiceHolder.get()))
        choiceHolder->SetText(ShownPieces()->get_Count() == 1 ? singleChoice : multiChoice);
}
} // namespace Game
