/*
 * Keeps a skin's named styles and resolves a name to a style. Built-in and custom styles are
 * gathered into one name-to-style cache, which Apply rebuilds at once and which lookup or
 * enumeration builds on demand while it is null. A failed lookup through GetStyle ends in a
 * warning and an error style shared by all skins. The current skin, that error style and the
 * change delegate are static, and making a skin current also sets the default font.
 */
#include "Managed/TarvoEngine/GUISkin.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Event.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/Qorvex/Exception.h"

#include <string>

// The private fields a skin and its settings load from data carry [SerializeField].
QV_DEFINE_TYPE_FULL(TarvoEngine::GUISettings, "TarvoEngine", "GUISettings", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    // Fields are matched by their names as strings, so renaming one means changing its entry here
    // too.
    for (const char* field : {"m_DoubleClickSelectsWord", "m_TripleClickSelectsLine", "m_CursorColor",
                              "m_CursorFlashSpeed", "m_SelectionColor"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
}
QV_DEFINE_TYPE_FULL(TarvoEngine::GUISkin, "TarvoEngine", "GUISkin", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
#define TARVO_GUI_SKIN_SERIALIZED(property, field, registered)                                                         \
    t.FieldAttr(#field, &TarvoEngine::SerializeField::s_Type);
    TARVO_GUI_SKIN_STYLES(TARVO_GUI_SKIN_SERIALIZED)
#undef TARVO_GUI_SKIN_SERIALIZED
    for (const char* field : {"m_Font", "m_CustomStyles", "m_Settings"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::GUISkin::SkinChangedDelegate, "TarvoEngine", "SkinChangedDelegate",
                          TarvoEngine::GUISkin)

namespace TarvoEngine
{
void GUISkin::Constructor()
{
    m_Settings = qv::New<GUISettings>();
    // Null marks the cache as not built; FindStyle and GetEnumerator test for it.
    m_Styles = nullptr;
    // The single slot starts null, which BuildStyleCache skips.
    m_CustomStyles = qv::Array<qv::Ref<GUIStyle>>::New(1);
}

void GUISkin::ReleaseStatics()
{
    Statics& s = S();
    s.s_Current = nullptr;
    s.s_Error = nullptr;
}

void GUISkin::set_font(qv::Ref<Font> value)
{
    m_Font = value;
    // The default font follows this skin only while it is the current one; otherwise MakeCurrent
    // hands the font over later.
    if (qv::Ref<Object>(S().s_Current) == qv::Ref<Object>(this))
        GUIStyle::SetDefaultFont(m_Font);
    Apply();
}

qv::Ref<GUIStyle> GUISkin::get_error()
{
    Statics& s = S();
    if (s.s_Error.IsNull())
        s.s_Error = qv::New<GUIStyle>();
    return s.s_Error;
}

void GUISkin::Apply()
{
    // A missing array is only logged: the built-in styles are still cached.
    if (m_CustomStyles.IsNull())
        Debug::Log(System::String::FromUtf8("GUISkin is missing its custom styles array."));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
// Every built-in field gets a style before the registration below dereferences it; styles already
// present are kept.
#define TARVO_GUI_SKIN_FILL(property, field, registered)                                                               \
    if (field.IsNull())                                                                                                \
        field = qv::New<GUIStyle>();
    TARVO_GUI_SKIN_STYLES(TARVO_GUI_SKIN_FILL)
#undef TARVO_GUI_SKIN_FILL
    m_Styles = qv::New<StyleCache>(System::StringComparer::get_OrdinalIgnoreCase());
// Registration overwrites the style's own name with the registered one, so the key and the name
// agree.
#define TARVO_GUI_SKIN_REGISTER(property, field, registered)                                                           \
    {                                                                                                                  \
        qv::Ref<System::String> name = System::String::FromUtf8(registered);                                           \
        m_Styles->set_Item(name, field);                                                                               \
        field->set_name(name);                                                                                         \
    }
    // Built-in styles go in first and set_Item replaces on a duplicate key, so custom styles win.
    // Keys ignore case: a custom "BOX" would take the entry of a built-in registered as "box",
    // while the built-in's field keeps its own style.
    TARVO_GUI_SKIN_STYLES(TARVO_GUI_SKIN_REGISTER)
#undef TARVO_GUI_SKIN_REGISTER
    if (!m_CustomStyles.IsNull())
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
            if (qv::Ref<GUIStyle> custom = (*m_CustomStyles)[i]; !custom.IsNull())
                m_Styles->set_Item(custom->get_name(), custom);
    // The shared error style gets its red text and stretching here, on each rebuild.
    qv::Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1, 0, 0, 1});
}

qv::Ref<GUIStyle> GUISkin::FindStyle(qv::Ref<System::String> styleName)
{
    if (!IsNativeObjectAlive())
    {
        Debug::LogError(System::String::FromUtf8("GUISkin is NULL"));
        return nullptr;
    }
    if (m_Styles.IsNull())
        BuildStyleCache();
    qv::Ref<GUIStyle> style;
    // The null test comes first because a dictionary lookup raises on a null key.
    if (styleName.IsNull() || !m_Styles->TryGetValue(styleName, style))
        return nullptr;
    return style;
}

// Unlike FindStyle, this does not return null on a miss. The fallback is the shared error style,
// so changing the result would affect every other failed lookup.
qv::Ref<GUIStyle> GUISkin::GetStyle(qv::Ref<System::String> styleName)
{
    if (qv::Ref<GUIStyle> found = FindStyle(styleName); !found.IsNull())
        return found;
    // Before the first GUI event there is no current event: the warning then names no type.
    qv::Ref<Event> current = Event::get_current();
    const std::string eventType =
        current.IsNull() ? std::string() : qv::BoxOf(current->get_type())->ToString()->ToUtf8();
    // The name is read only while the native object is alive; otherwise the warning shows an empty
    // one.
    const std::string skinName = IsNativeObjectAlive() ? get_name()->ToUtf8() : std::string();
    const std::string text = "Unable to find style '" + (styleName.IsNull() ? std::string() : styleName->ToUtf8()) +
                             "' in skin '" + skinName + "' " + eventType;
    Debug::LogWarning(System::String::FromUtf8(text));
    return get_error();
}

void GUISkin::MakeCurrent()
{
    Statics& s = S();
    s.s_Current = this;
    GUIStyle::SetDefaultFont(m_Font);
    // Handlers run last, so they already see the new current skin and default font.
    if (!s.s_SkinChanged.IsNull())
        s.s_SkinChanged->Invoke();
}

qv::Ref<System::Collections::Generic::IEnumerator<qv::Ref<GUIStyle>>> GUISkin::GetEnumerator()
{
    if (m_Styles.IsNull())
        BuildStyleCache();
    // Enumeration covers the cache's values, so a built-in replaced by a custom style of the same
    // name is not visited.
    return m_Styles->get_Values()->GetEnumerator();
}
} // namespace TarvoEngine

// The members generated from GUISkin.api.
#include "Managed/TarvoEngine/GUISkin.api.inc"
