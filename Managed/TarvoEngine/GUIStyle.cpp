/*
 * Wraps a native style record for scripts: reads hand out cached view objects that point into the
 * record, while writes and drawing go straight to native calls with its pointer. State and offset
 * views are filled lazily through StateView and OffsetView, except that InternalOnAfterDeserialize
 * builds the eight state views at once. The flag-taking Draw overloads meet in one that packs an
 * argument record; the control-id overload passes its arguments directly. Text drawing also
 * depends on shared GUI state: the current event, the hot and keyboard controls, and the current
 * skin's settings.
 */
#include "Managed/TarvoEngine/GUIStyle.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Platform/Qorvex/Exception.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE_FULL(TarvoEngine::GUIStyleState, "TarvoEngine", "GUIStyleState", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE_FULL(TarvoEngine::GUIStyle, "TarvoEngine", "GUIStyle", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&TarvoEngine::GUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", qv::kMethodAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::Internal_DrawArguments, "TarvoEngine", "Internal_DrawArguments", 0u) {}
QV_DEFINE_STRUCT(TarvoEngine::Internal_DrawWithTextSelectionArguments, "TarvoEngine",
                 "Internal_DrawWithTextSelectionArguments", 0u)
{
}

namespace TarvoEngine
{
// ---- GUIStyleState ------------------------------------------------------------------------------------

void GUIStyleState::Finalize()
{
    // A view with a source style points into that style's record, so only a state without one may
    // release its pointer. Cleaning up a view would free memory the style still uses.
    if (m_SourceStyle.IsNull())
    {
        try
        {
            Cleanup();
        }
        catch (System::Exception* e)
        {
            // Stands in for a finally block: the base finalizer runs on the failing path too, and
            // the exception then continues to the caller.
            System::Object::Finalize();
            qv::Raise(e);
        }
    }
    System::Object::Finalize();
}

qv::Ref<GUIStyleState> GUIStyleState::GetGUIStyleState(qv::Ref<GUIStyle> style, intptr_t native)
{
    // Uninit bypasses Constructor, whose Init would create a record of the state's own; the
    // pointer set next would then overwrite the only reference to it.
    qv::Ref<GUIStyleState> view = qv::New<GUIStyleState>(qv::Uninit{});
    view->m_Ptr = native;
    view->m_SourceStyle = style;
    // Must follow the m_Ptr assignment, because the lookup is made on the view itself. The result
    // is a snapshot kept in the field.
    view->m_Background = view->GetBackgroundInternal();
    return view;
}

qv::Ref<GUIStyleState> GUIStyleState::ProduceGUIStyleStateFromDeserialization(qv::Ref<GUIStyle> style, intptr_t native)
{
    qv::Ref<GUIStyleState> view = qv::New<GUIStyleState>(qv::Uninit{});
    view->m_Ptr = native;
    view->m_SourceStyle = style;
    // Same steps as GetGUIStyleState but with the lookup that never loads, since this can run on
    // the loading thread.
    view->m_Background = view->GetBackgroundInternalFromDeserialization();
    return view;
}

// ---- GUIStyle -----------------------------------------------------------------------------------------

GUIStyle::GUIStyle(qv::Ref<GUIStyle> other) : GUIStyle(qv::Uninit{})
{
    // InitCopy supplies the record here, which is why the constructor delegates to the Uninit form
    // and not to the path that calls Init.
    InitCopy(other);
}

void GUIStyle::Finalize()
{
    try
    {
        // Unlike a state, a style has no borrowed form, so there is no ownership test. Its views
        // hold a reference to it through their source.
        Cleanup();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

intptr_t GUIStyle::StatePointer(int32_t index)
{
    qv::IntPtr pointer{};
    GetStyleStatePtr(index, pointer);
    return static_cast<intptr_t>(pointer);
}

qv::Ref<GUIStyleState> GUIStyle::StateView(qv::Ref<GUIStyleState>& cache, int32_t index)
{
    // The view is created once per slot and then reused, so repeated reads return the same object.
    // It stays correct after AssignState because it points at the record and holds no copy of it.
    if (cache.IsNull())
        cache = GUIStyleState::GetGUIStyleState(this, StatePointer(index));
    return cache;
}

void GUIStyle::AssignState(int32_t index, const qv::Ref<GUIStyleState>& state)
{
    // Checked first because the next line reads the native pointer out of the state. The cached
    // view is not touched.
    if (state.IsNull())
        qv::ThrowNullReference();
    AssignStyleState(index, static_cast<qv::IntPtr>(state->GetNativeOperation()));
}

qv::Ref<RectOffset> GUIStyle::OffsetView(qv::Ref<RectOffset>& cache, int32_t index)
{
    if (cache.IsNull())
    {
        qv::IntPtr pointer{};
        GetRectOffsetPtr(index, pointer);
        // Passing this style as the source ties the offset to the record it points into, as
        // m_SourceStyle does for states.
        cache = qv::New<RectOffset>(qv::Ref<System::Object>(this), static_cast<intptr_t>(pointer));
    }
    return cache;
}

void GUIStyle::AssignOffset(int32_t index, const qv::Ref<RectOffset>& offset)
{
    if (offset.IsNull())
        qv::ThrowNullReference();
    AssignRectOffset(index, static_cast<qv::IntPtr>(offset->GetNativeOperation()));
}

void GUIStyle::set_font(qv::Ref<Font> value)
{
    SetFontInternal(value);
    // Keeps a managed reference beside the native assignment. The getter asks the native side and
    // does not read this field.
    m_FontInternal = value;
}

float GUIStyle::get_lineHeight()
{
    // Half to even: the default rounding mode.
    return std::nearbyint(Internal_GetLineHeight(static_cast<qv::IntPtr>(m_Ptr)));
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::S().none, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, qv::Ref<System::String> text, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(text), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, qv::Ref<Texture> image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, qv::Ref<GUIContent> content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    // The layout must match what the native side reads: an 8-byte pointer, a 16-byte rectangle and
    // four 4-byte flags make 40 bytes. That is why the bools are widened to int32_t 0 or 1.
    Internal_DrawArguments arguments{};
    arguments.target = m_Ptr;
    arguments.position = position;
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    Internal_Draw(content, arguments);
}

void GUIStyle::Draw(Rect position, qv::Ref<GUIContent> content, int32_t controlID, bool on)
{
    // Null content is logged and nothing is drawn; no exception reaches the caller.
    if (content.IsNull())
    {
        Debug::LogError(System::String::FromUtf8("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    Internal_Draw2(static_cast<qv::IntPtr>(m_Ptr), position, content, controlID, on);
}

Color GUIStyle::CursorColor()
{
    Color color{0, 0, 0, 0};
    qv::Ref<GUISettings> settings = GUI::get_skin()->get_settings();
    const float period = settings->get_cursorFlashSpeed();
    const float phase = std::fmod(Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset(), period);
    // The zero test must come first: fmod by 0 gives NaN, and the short circuit keeps it from
    // being used, so the cursor stays lit. With a period of 1 and 2.3 seconds elapsed the phase is
    // 0.3 and the cursor shows; at 2.7 it is 0.7 and the colour stays transparent.
    if (period == 0.0f || phase / period < 0.5f)
        color = settings->get_cursorColor();
    return color;
}

void GUIStyle::DrawCursor(Rect position, qv::Ref<GUIContent> content, int32_t, int32_t character)
{
    qv::Ref<Event> current = Event::get_current();
    // Without a current event, or during any other event type, nothing is drawn. The control id
    // parameter is unnamed because it has no effect here.
    if (current.IsNull() || current->get_type() != EventType::Repaint)
        return;
    Internal_DrawCursor(static_cast<qv::IntPtr>(m_Ptr), position, content, character, CursorColor());
}

void GUIStyle::DrawWithTextSelection(Rect position, qv::Ref<GUIContent> content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    qv::Ref<Event> current = Event::get_current();
    const Color cursorColor = CursorColor();
    // The members add up to 84 bytes, and the pointer's 8-byte alignment pads the record to the
    // asserted 88.
    Internal_DrawWithTextSelectionArguments arguments{};
    arguments.target = m_Ptr;
    arguments.position = position;
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = cursorColor;
    arguments.selectionColor = GUI::get_skin()->get_settings()->get_selectionColor();
    // The flags are derived here, not passed in: hover needs a current event with the mouse inside
    // the rectangle, while active and focus compare the control id with the GUI's hot and keyboard
    // controls.
    arguments.isHover = !current.IsNull() && position.Contains(current->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    Internal_DrawWithTextSelection(content, arguments);
}

qv::Ref<GUIStyle> GUIStyle::FromName(qv::Ref<System::String> styleName)
{
    qv::Ref<GUISkin> current = GUISkin::S().s_Current;
    // Only a missing skin is handled here. With a current skin, an unknown name is dealt with by
    // GetStyle, which warns and also falls back to the error style.
    if (current.IsNull())
    {
        Debug::LogError(System::String::FromUtf8("Unable to use a named GUIStyle without a current skin. Most likely "
                                                 "you need to move your GUIStyle initialization code to OnGUI"));
        return GUISkin::get_error();
    }
    return current->GetStyle(styleName);
}

void GUIStyle::DrawPrefixLabel(Rect position, qv::Ref<GUIContent> content, int32_t controlID)
{
    if (content.IsNull())
    {
        Debug::LogError(
            System::String::FromUtf8("Style.DrawPrefixLabel may not be called with GUIContent that is null."));
        return;
    }
    Internal_DrawPrefixLabel(static_cast<qv::IntPtr>(m_Ptr), position, content, controlID, false);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, qv::Ref<GUIContent> content, int32_t cursorStringIndex)
{
    Vector2 result{};
    Internal_GetCursorPixelPosition(static_cast<qv::IntPtr>(m_Ptr), position, content, cursorStringIndex, result);
    return result;
}

Vector2 GUIStyle::CalcSize(qv::Ref<GUIContent> content)
{
    Vector2 result{};
    Internal_CalcSize(static_cast<qv::IntPtr>(m_Ptr), content, result);
    return result;
}

Vector2 GUIStyle::CalcSizeWithConstraints(qv::Ref<GUIContent> content, Vector2 constraints)
{
    Vector2 result{};
    Internal_CalcSizeWithConstraints(static_cast<qv::IntPtr>(m_Ptr), content, constraints, result);
    return result;
}

Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    qv::Ref<RectOffset> padding = get_padding();
    const float fixedW = get_fixedWidth();
    const float fixedH = get_fixedHeight();
    // Each axis is decided separately, and a fixed size of 0 means not fixed. Content 50.2 wide
    // with padding 4 and 4 gives 58.2, rounded up to 59; with a fixed width of 100 the result is
    // 100 and padding is not added.
    const float width = fixedW != 0.0f ? fixedW
                                       : std::ceil(contentSize.x + static_cast<float>(padding->get_left()) +
                                                   static_cast<float>(padding->get_right()));
    const float height = fixedH != 0.0f ? fixedH
                                        : std::ceil(contentSize.y + static_cast<float>(padding->get_top()) +
                                                    static_cast<float>(padding->get_bottom()));
    return Vector2{width, height};
}

bool GUIStyle::get_isHeightDependantOnWidth()
{
    // Width can change the height only when text wraps, so a fixed height, wrapping turned off or
    // an image-only layout each rule it out.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}

qv::Ref<GUIStyle> GUIStyle::get_none()
{
    Statics& s = S();
    // After CleanupRoots clears the reference, the next call makes a new object, so callers should
    // not rely on its identity across a cleanup.
    if (s.s_None.IsNull())
        s.s_None = qv::New<GUIStyle>();
    return s.s_None;
}

qv::Ref<System::String> GUIStyle::ToString()
{
    qv::Ref<System::String> styleName = get_name();
    // A null name prints as an empty pair of quotes.
    const std::string text = "GUIStyle '" + (styleName.IsNull() ? std::string() : styleName->ToUtf8()) + "'";
    return System::String::FromUtf8(text.data(), text.size());
}

void GUIStyle::InternalOnAfterDeserialize()
{
    // Uses the loading-thread lookup in place of the one behind get_font.
    m_FontInternal = GetFontInternalDuringLoadingThread();
    // The order is the native state index, 0 to 7, and must match the indices used by the state
    // getters and setters. Swapping two entries would cache a view of the wrong state, which
    // StateView would then keep returning.
    qv::Ref<GUIStyleState>* states[] = {&m_Normal,   &m_Hover,   &m_Active,   &m_Focused,
                                        &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    for (int32_t i = 0; i < 8; ++i)
        *states[i] = GUIStyleState::ProduceGUIStyleStateFromDeserialization(this, StatePointer(i));
}
} // namespace TarvoEngine

// The forwarding methods generated from GUIStyle.api.
#include "Managed/TarvoEngine/GUIStyle.api.inc"
