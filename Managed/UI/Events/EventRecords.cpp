/*
 * Registers the event records and their enumerations for reflection and turns hits and pointer
 * state into readable text. Both ToString methods append to one UTF-16 buffer through the small
 * Append helpers and make the managed string once at the end; the pointer's text embeds the text
 * of its current and press hits. The two camera getters store no camera but ask the raycaster kept
 * in the matching hit, so their answer follows that raycaster's present state.
 */
#include "Managed/UI/Events/EventRecords.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <string>

// The numbers in these tables repeat the enumerator values in the header, so a change on one side
// has to be made on the other or names and values drift apart.
QV_DEFINE_ENUM(TarvoEngine::UI::NavDirection, "TarvoEngine.UI", "NavDirection", qv::g_Int32Type,
               {{0, "Left"}, {1, "Up"}, {2, "Right"}, {3, "Down"}, {4, "None"}})
QV_DEFINE_ENUM(TarvoEngine::UI::ButtonFrameState, "TarvoEngine.UI", "ButtonFrameState", qv::g_Int32Type,
               {{0, "Pressed"}, {1, "Released"}, {2, "PressedAndReleased"}, {3, "NotChanged"}})
QV_DEFINE_ENUM(TarvoEngine::UI::PointerButton, "TarvoEngine.UI", "PointerButton", qv::g_Int32Type,
               {{0, "Left"}, {1, "Right"}, {2, "Middle"}})

QV_DEFINE_STRUCT(TarvoEngine::UI::RaycastResult, "TarvoEngine.UI", "RaycastResult", qv::kTypeAttrPublic)
{
    using R = TarvoEngine::UI::RaycastResult;
    t.Field("m_GameObject", &R::m_GameObject, qv::kFieldAttrPrivate);
    t.Field("m_Raycaster", &R::m_Raycaster, qv::kFieldAttrPublic);
    t.Field("m_Distance", &R::m_Distance, qv::kFieldAttrPublic);
    t.Field("m_Index", &R::m_Index, qv::kFieldAttrPublic);
    t.Field("m_Depth", &R::m_Depth, qv::kFieldAttrPublic);
    t.Field("m_SortingLayer", &R::m_SortingLayer, qv::kFieldAttrPublic);
    t.Field("m_SortingOrder", &R::m_SortingOrder, qv::kFieldAttrPublic);
    t.Field("m_WorldPosition", &R::m_WorldPosition, qv::kFieldAttrPublic);
    t.Field("m_WorldNormal", &R::m_WorldNormal, qv::kFieldAttrPublic);
    t.Field("m_ScreenPosition", &R::m_ScreenPosition, qv::kFieldAttrPublic);
}
// The fields of these classes are declared by the QV_FIELDS lists in the header, so unlike the
// struct above they have no entries here.
QV_DEFINE_TYPE(TarvoEngine::UI::EventBase, "TarvoEngine.UI", "EventBase") {}
QV_DEFINE_TYPE(TarvoEngine::UI::UIEventData, "TarvoEngine.UI", "UIEventData") {}
QV_DEFINE_TYPE(TarvoEngine::UI::MoveEventData, "TarvoEngine.UI", "MoveEventData") {}
QV_DEFINE_TYPE(TarvoEngine::UI::PointerEvent, "TarvoEngine.UI", "PointerEvent") {}

namespace TarvoEngine::UI
{
namespace
{
void Append(std::u16string& out, const char16_t* text)
{
    out += text;
}
void Append(std::u16string& out, qv::Ref<System::String> text)
{
    // A null string adds nothing to the buffer.
    if (!text.IsNull())
        out.append(text->Chars(), size_t(text->Length()));
}
void AppendObject(std::u16string& out, qv::Ref<System::Object> o)
{
    // A null reference has no ToString to call, so the kNone text stands in for it.
    if (o.IsNull())
        Append(out, Literals::kNone);
    else
        Append(out, o->ToString());
}
template <class V> void AppendValue(std::u16string& out, V value)
{
    // Boxing gives plain values the same virtual ToString path that objects take.
    AppendObject(out, qv::BoxOf(value));
}
} // namespace

bool RaycastResult::IsValid() const
{
    return m_Raycaster != nullptr && m_GameObject != nullptr;
}

qv::Ref<System::String> RaycastResult::ToString() const
{
    if (!IsValid())
        return System::String::FromUtf16(std::u16string_view());
    std::u16string s;
    Append(s, Literals::kHitObjectLabel);
    AppendObject(s, m_GameObject);
    Append(s, Literals::kHitRaycasterLabel);
    AppendObject(s, m_Raycaster);
    Append(s, Literals::kHitDistanceLabel);
    AppendValue(s, m_Distance);
    Append(s, Literals::kHitIndexLabel);
    AppendValue(s, m_Index);
    Append(s, Literals::kHitDepthLabel);
    AppendValue(s, m_Depth);
    Append(s, Literals::kHitNormalLabel);
    Append(s, m_WorldNormal.ToString());
    Append(s, Literals::kHitPositionLabel);
    Append(s, m_WorldPosition.ToString());
    Append(s, Literals::kHitScreenLabel);
    Append(s, m_ScreenPosition.ToString());
    Append(s, Literals::kHitSortPriorityLabel);
    // Both priorities are asked of the raycaster now rather than stored with the hit, so the
    // validity check has to stay ahead of them and the text can change between two calls.
    AppendValue(s, m_Raycaster->get_sortOrderPriority());
    Append(s, Literals::kHitRenderPriorityLabel);
    AppendValue(s, m_Raycaster->get_renderOrderPriority());
    Append(s, Literals::kHitSortingLayerLabel);
    AppendValue(s, m_SortingLayer);
    Append(s, Literals::kHitSortingOrderLabel);
    AppendValue(s, m_SortingOrder);
    return System::String::FromUtf16(s);
}

qv::Ref<TarvoEngine::Camera> PointerEvent::GetEnterEventCamera() const
{
    // Null has two causes: the raycaster is gone, or it is alive and has no camera, as
    // GraphicRaycaster answers for an overlay canvas.
    return m_CurrentRaycast.m_Raycaster == nullptr ? nullptr : m_CurrentRaycast.m_Raycaster->GetEventCamera();
}

qv::Ref<TarvoEngine::Camera> PointerEvent::GetPressEventCamera() const
{
    return m_PressRaycast.m_Raycaster == nullptr ? nullptr : m_PressRaycast.m_Raycaster->GetEventCamera();
}

qv::Ref<System::String> PointerEvent::ToString()
{
    std::u16string s;
    const auto line = [&s](const char16_t* label)
    {
        // The break goes before a label, not after a value, so the text doesn't open with an empty
        // line: labels A and B with values 1 and 2 give "A1", a newline, then "B2".
        if (!s.empty())
            s += u'\n';
        Append(s, label);
    };
    line(Literals::kPositionLabel);
    Append(s, m_Position.ToString());
    line(Literals::kDeltaLabel);
    Append(s, m_Delta.ToString());
    line(Literals::kEligibleLabel);
    AppendValue(s, m_ClickEligible);
    line(Literals::kEnteredLabel);
    AppendObject(s, m_EnteredObject);
    line(Literals::kPressedLabel);
    AppendObject(s, m_PressedObject);
    line(Literals::kLastPressedLabel);
    AppendObject(s, m_LastPressedObject);
    line(Literals::kDraggedLabel);
    AppendObject(s, m_DraggedObject);
    line(Literals::kUseThresholdLabel);
    AppendValue(s, m_UseDragThreshold);
    line(Literals::kCurrentRaycastHeading);
    // An empty label only breaks the line, so the hit's text starts below its heading; an invalid
    // hit leaves that line blank.
    line(u"");
    Append(s, m_CurrentRaycast.ToString());
    line(Literals::kPressRaycastHeading);
    line(u"");
    Append(s, m_PressRaycast.ToString());
    return System::String::FromUtf16(s);
}
} // namespace TarvoEngine::UI
