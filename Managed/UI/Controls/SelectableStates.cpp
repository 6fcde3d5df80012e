/*
 * Describes the state and navigation records to the runtime and implements their defaults,
 * equality and hashing. Each description marks the private fields as serialized and attaches the
 * older names under which their data may be stored. The structs list their fields here, while
 * StateTriggers gets its fields from the header's field list and adds only attributes. The
 * Defaults methods start from an all-zero record and then set what differs.
 */
#include "Managed/UI/Controls/SelectableStates.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/Qorvex/Box.h"

// These pairs restate the enumerators in the header, so a change to one must be made in the other.
QV_DEFINE_ENUM(TarvoEngine::UI::NavigationMode, "TarvoEngine.UI", "NavigationMode", qv::g_Int32Type,
               {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}, {3, "Automatic"}, {4, "Explicit"}})

QV_DEFINE_STRUCT(TarvoEngine::UI::StateColors, "TarvoEngine.UI", "StateColors", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::UI::StateColors;
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    // The members are public in C++ but described as private, so reflection sees them as private
    // fields. The name strings are also what the attribute calls below refer to, so both must be
    // renamed together.
    t.Field("m_NormalColor", &S::m_NormalColor, qv::kFieldAttrPrivate);
    t.Field("m_HighlightedColor", &S::m_HighlightedColor, qv::kFieldAttrPrivate);
    t.Field("m_PressedColor", &S::m_PressedColor, qv::kFieldAttrPrivate);
    t.Field("m_DisabledColor", &S::m_DisabledColor, qv::kFieldAttrPrivate);
    t.Field("m_ColorMultiplier", &S::m_ColorMultiplier, qv::kFieldAttrPrivate);
    t.Field("m_FadeDuration", &S::m_FadeDuration, qv::kFieldAttrPrivate);
    for (const char* field : {"m_NormalColor", "m_HighlightedColor", "m_PressedColor", "m_DisabledColor",
                              "m_ColorMultiplier", "m_FadeDuration"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_NormalColor", &Former::s_Type, "normalColor");
    t.FieldAttr("m_HighlightedColor", &Former::s_Type, "highlightedColor");
    // This field carries two former names, so data stored under either one belongs to it.
    // m_ColorMultiplier has none.
    t.FieldAttr("m_HighlightedColor", &Former::s_Type, "m_SelectedColor");
    t.FieldAttr("m_PressedColor", &Former::s_Type, "pressedColor");
    t.FieldAttr("m_DisabledColor", &Former::s_Type, "disabledColor");
    t.FieldAttr("m_FadeDuration", &Former::s_Type, "fadeDuration");
}

QV_DEFINE_TYPE(TarvoEngine::UI::StateTriggers, "TarvoEngine.UI", "StateTriggers")
{
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    // The strings must match the names in TARVO_UI_STATE_TRIGGERS_FIELDS, which declares these
    // fields.
    for (const char* field : {"m_NormalTrigger", "m_HighlightedTrigger", "m_PressedTrigger", "m_DisabledTrigger"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_NormalTrigger", &Former::s_Type, "normalTrigger");
    t.FieldAttr("m_HighlightedTrigger", &Former::s_Type, "m_SelectedTrigger");
    t.FieldAttr("m_HighlightedTrigger", &Former::s_Type, "highlightedTrigger");
    t.FieldAttr("m_PressedTrigger", &Former::s_Type, "pressedTrigger");
    t.FieldAttr("m_DisabledTrigger", &Former::s_Type, "disabledTrigger");
}

QV_DEFINE_STRUCT(TarvoEngine::UI::SpriteState, "TarvoEngine.UI", "SpriteState", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::UI::SpriteState;
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    t.Field("m_HighlightedSprite", &S::m_HighlightedSprite, qv::kFieldAttrPrivate);
    t.Field("m_PressedSprite", &S::m_PressedSprite, qv::kFieldAttrPrivate);
    t.Field("m_DisabledSprite", &S::m_DisabledSprite, qv::kFieldAttrPrivate);
    for (const char* field : {"m_HighlightedSprite", "m_PressedSprite", "m_DisabledSprite"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_HighlightedSprite", &Former::s_Type, "highlightedSprite");
    // As with the highlighted colour and trigger, the older \"selected\" name leads to the
    // highlighted field.
    t.FieldAttr("m_HighlightedSprite", &Former::s_Type, "m_SelectedSprite");
    t.FieldAttr("m_PressedSprite", &Former::s_Type, "pressedSprite");
    t.FieldAttr("m_DisabledSprite", &Former::s_Type, "disabledSprite");
}

QV_DEFINE_STRUCT(TarvoEngine::UI::Navigation, "TarvoEngine.UI", "Navigation", qv::kTypeAttrPublic)
{
    using N = TarvoEngine::UI::Navigation;
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    t.Field("m_Mode", &N::m_Mode, qv::kFieldAttrPrivate);
    t.Field("m_SelectOnUp", &N::m_SelectOnUp, qv::kFieldAttrPrivate);
    t.Field("m_SelectOnDown", &N::m_SelectOnDown, qv::kFieldAttrPrivate);
    t.Field("m_SelectOnLeft", &N::m_SelectOnLeft, qv::kFieldAttrPrivate);
    t.Field("m_SelectOnRight", &N::m_SelectOnRight, qv::kFieldAttrPrivate);
    // Each row pairs a field with its former name; the loop gives the field both attributes. A new
    // navigation field needs its own Field call above as well as a row here.
    const char* const fields[][2] = {{"m_Mode", "mode"},
                                     {"m_SelectOnUp", "selectOnUp"},
                                     {"m_SelectOnDown", "selectOnDown"},
                                     {"m_SelectOnLeft", "selectOnLeft"},
                                     {"m_SelectOnRight", "selectOnRight"}};
    for (const auto& field : fields)
    {
        t.FieldAttr(field[0], &TarvoEngine::SerializeField::s_Type);
        t.FieldAttr(field[0], &Former::s_Type, field[1]);
    }
}

namespace TarvoEngine::UI
{
Navigation Navigation::Defaults()
{
    // The empty braces zero the record, so the four neighbours start out as none and only the mode
    // needs setting.
    Navigation n{};
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

// If the pressed sprite of one record was destroyed and the other record has none, the two are
// equal as long as the remaining sprites match.
bool SpriteState::Equals(const SpriteState& other) const
{
    return m_HighlightedSprite == other.m_HighlightedSprite && m_PressedSprite == other.m_PressedSprite &&
           m_DisabledSprite == other.m_DisabledSprite;
}

// The neighbours count in every mode, not just Explicit: two Automatic records with different
// m_SelectOnUp values are unequal.
bool Navigation::Equals(const Navigation& other) const
{
    return m_Mode == other.m_Mode && m_SelectOnUp == other.m_SelectOnUp && m_SelectOnDown == other.m_SelectOnDown &&
           m_SelectOnLeft == other.m_SelectOnLeft && m_SelectOnRight == other.m_SelectOnRight;
}

StateColors StateColors::Defaults()
{
    StateColors s{};
    // The colours are written as bytes and converted to floats from 0 to 1: 245 becomes about
    // 0.961, 200 about 0.784 and the alpha of 128 about 0.502.
    s.m_NormalColor = TarvoEngine::Color32{255, 255, 255, 255}.ToColor();
    s.m_HighlightedColor = TarvoEngine::Color32{245, 245, 245, 255}.ToColor();
    s.m_PressedColor = TarvoEngine::Color32{200, 200, 200, 255}.ToColor();
    s.m_DisabledColor = TarvoEngine::Color32{200, 200, 200, 128}.ToColor();
    s.m_ColorMultiplier = 1.0f;
    s.m_FadeDuration = 0.1f;
    return s;
}

// Because the two floats use plain ==, a NaN multiplier or fade makes a record unequal even to
// itself.
bool StateColors::Equals(const StateColors& other) const
{
    return m_NormalColor == other.m_NormalColor && m_HighlightedColor == other.m_HighlightedColor &&
           m_PressedColor == other.m_PressedColor && m_DisabledColor == other.m_DisabledColor &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool StateColors::Equals(qv::Ref<System::Object> other) const
{
    // The class must match exactly before the unboxing below, which reads the object as a
    // StateColors. Null gives false instead of raising.
    if (other.IsNull() || other->GetClass() != qv::TypeOf<StateColors>())
        return false;
    return Equals(qv::Unbox<StateColors>(other));
}

// Takes in the same six fields that Equals compares, so a field added to one belongs in the other.
// Multiplying by 31 before each addition makes the order count: first hashes of 1 and 2 give 33,
// but 2 and 1 give 63.
int32_t StateColors::GetHashCode() const
{
    int32_t h = 0;
    for (const TarvoEngine::Color& c : {m_NormalColor, m_HighlightedColor, m_PressedColor, m_DisabledColor})
        h = h * 31 + c.GetHashCode();
    h = h * 31 + qv::DefaultEquality<float>::Hash(m_ColorMultiplier);
    return h * 31 + qv::DefaultEquality<float>::Hash(m_FadeDuration);
}
} // namespace TarvoEngine::UI
