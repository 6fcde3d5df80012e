/*
 * Implements the managed side of input events: the shared master event, key descriptions parsed
 * into events, and comparison, hashing and text. Most state is reached through property accessors,
 * and the native event behind it is named by m_Ptr. The engine calls
 * Internal_MakeMasterEventCurrent to make one reused object the current event. KeyboardEvent
 * builds a separate KeyDown event from modifier prefixes and a key name, using a table made on
 * first need. The key and mouse tests decide which data Equals, GetHashCode and ToString look at.
 */
#include "Managed/TarvoEngine/Event.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE_FULL(TarvoEngine::Event, "TarvoEngine", "Event", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.Method<&TarvoEngine::Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent",
                                                                   qv::kMethodAttrPrivate);
}

namespace TarvoEngine
{
namespace
{
// The key-name table's rows: the names (two per key for three keys), and per row the character
// (0: leave it), the key code and what becomes of the FunctionKey modifier.
enum FunctionKeyRule
{
    // Leaves the modifiers as the prefixes set them.
    kFunctionKeyKeep,
    kFunctionKeySet,
    kFunctionKeyClear,
};
struct KeyRow
{
    const char* name;
    char16_t character;
    int32_t keyCode;
    FunctionKeyRule rule;
};
// KeyboardEvent lower-cases the name before the lookup, so names here must be lower case. They
// must also be unique, because Dictionary.Add raises on a duplicate key.
constexpr KeyRow kKeyRows[] = {
    {"[0]", u'0', 256, kFunctionKeyKeep},      {"[1]", u'1', 257, kFunctionKeyKeep},
    {"[2]", u'2', 258, kFunctionKeyKeep},      {"[3]", u'3', 259, kFunctionKeyKeep},
    {"[4]", u'4', 260, kFunctionKeyKeep},      {"[5]", u'5', 261, kFunctionKeyKeep},
    {"[6]", u'6', 262, kFunctionKeyKeep},      {"[7]", u'7', 263, kFunctionKeyKeep},
    {"[8]", u'8', 264, kFunctionKeyKeep},      {"[9]", u'9', 265, kFunctionKeyKeep},
    {"[.]", u'.', 266, kFunctionKeyKeep},      {"[/]", u'/', 267, kFunctionKeyKeep},
    {"[-]", u'-', 269, kFunctionKeyKeep},      {"[+]", u'+', 270, kFunctionKeyKeep},
    {"[=]", u'=', 272, kFunctionKeyKeep},      {"[equals]", u'=', 272, kFunctionKeyKeep},
    {"[enter]", u'\n', 271, kFunctionKeyKeep}, {"up", 0, 273, kFunctionKeySet},
    {"down", 0, 274, kFunctionKeySet},         {"left", 0, 276, kFunctionKeySet},
    {"right", 0, 275, kFunctionKeySet},        {"insert", 0, 277, kFunctionKeySet},
    {"home", 0, 278, kFunctionKeySet},         {"end", 0, 279, kFunctionKeySet},
    {"pgdown", 0, 281, kFunctionKeySet},       {"page up", 0, 280, kFunctionKeySet},
    {"pgup", 0, 280, kFunctionKeySet},         {"page down", 0, 281, kFunctionKeySet},
    {"backspace", 0, 8, kFunctionKeySet},      {"delete", 0, 127, kFunctionKeySet},
    {"tab", 0, 9, kFunctionKeyKeep},           {"f1", 0, 282, kFunctionKeySet},
    {"f2", 0, 283, kFunctionKeySet},           {"f3", 0, 284, kFunctionKeySet},
    {"f4", 0, 285, kFunctionKeySet},           {"f5", 0, 286, kFunctionKeySet},
    {"f6", 0, 287, kFunctionKeySet},           {"f7", 0, 288, kFunctionKeySet},
    {"f8", 0, 289, kFunctionKeySet},           {"f9", 0, 290, kFunctionKeySet},
    {"f10", 0, 291, kFunctionKeySet},          {"f11", 0, 292, kFunctionKeySet},
    {"f12", 0, 293, kFunctionKeySet},          {"f13", 0, 294, kFunctionKeySet},
    {"f14", 0, 295, kFunctionKeySet},          {"f15", 0, 296, kFunctionKeySet},
    {"[esc]", 0, 27, kFunctionKeyKeep},        {"return", u'\n', 13, kFunctionKeyClear},
    {"space", u' ', 32, kFunctionKeyClear},
};
// The loop that fills the dictionary uses the literal 49; a new row has to change both numbers.
static_assert(sizeof(kKeyRows) / sizeof(kKeyRows[0]) == 49, "the key-name table has 49 rows");

constexpr int32_t kModifierFunctionKey = 64;
// Masked out by Equals, so Caps Lock alone does not make two events differ.
constexpr int32_t kModifierCapsLock = 32;
} // namespace

void Event::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (System::Exception* e)
    {
        // Runs the base finalizer before passing the failure on; Raise leaves the method, so it
        // runs once on either path.
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    Statics& s = S();
    // Created once and then reused, so a script that keeps the current event sees it change with
    // later input instead of holding a snapshot.
    if (s.s_MasterEvent.IsNull())
        s.s_MasterEvent = qv::New<Event>(displayIndex);
    // Needed for the reused object: an event created for display 0 would otherwise still say 0
    // when called for display 1.
    s.s_MasterEvent->set_displayIndex(displayIndex);
    s.s_Current = s.s_MasterEvent;
    // Binds the native side to the event that was just made current, so it comes after the master
    // event surely exists.
    Internal_SetNativeEvent(static_cast<qv::IntPtr>(s.s_MasterEvent->m_Ptr));
}

Vector2 Event::get_mousePosition()
{
    Vector2 value{};
    Internal_GetMousePosition(value);
    return value;
}

Vector2 Event::get_mouseDelta()
{
    Vector2 value{};
    Internal_GetMouseDelta(value);
    return value;
}

bool Event::get_isKey()
{
    // True for the raw values 4 and 5 only: both shift to 2, while 3 gives 1 and 6 gives 3.
    return (static_cast<int32_t>(get_type()) >> 1) == 2;
}

bool Event::get_isMouse()
{
    switch (get_type())
    {
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::MouseMove:
    case EventType::MouseDrag:
    // The reserved types count as mouse events, so Equals, GetHashCode and ToString use their
    // position as well.
    case EventType::Reserved16:
    case EventType::Reserved20:
    case EventType::Reserved21:
        return true;
    default:
        return false;
    }
}

void Event::Use()
{
    const EventType type = get_type();
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        // Only a warning: the event is still used below. Boxing the type lets {0} print it through
        // the enum's own ToString.
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
        (*args)[0] = qv::BoxOf(type);
        Debug::LogWarningFormat(
            nullptr, System::String::FromUtf8("Event.Use() should not be called for events of type {0}"), args);
    }
    Internal_Use();
}

// Reads any run of the prefixes & ^ % # and then one key name. The name is tried as a table entry,
// then as a single character, then as a KeyCode enumerator. Null or empty text gives a plain
// KeyDown event, and an unknown name is logged and still returns an event with its modifiers.
qv::Ref<Event> Event::KeyboardEvent(qv::Ref<System::String> key)
{
    qv::Ref<Event> event = qv::New<Event>(0);
    event->set_type(EventType::KeyDown);
    if (key.IsNull() || key->Length() == 0)
        return event;
    int32_t at = 0;
    bool scanning = true;
    while (scanning && at < key->Length())
    {
        int32_t modifier = 0;
        switch ((*key)[at])
        {
        case u'&':
            modifier = static_cast<int32_t>(EventModifiers::Alt);
            break;
        case u'^':
            modifier = static_cast<int32_t>(EventModifiers::Control);
            break;
        case u'%':
            modifier = static_cast<int32_t>(EventModifiers::Command);
            break;
        case u'#':
            modifier = static_cast<int32_t>(EventModifiers::Shift);
            break;
        default:
            scanning = false;
            // Continues the while loop, not the switch, so the index stays on the first character
            // that is not a prefix. For "^#a" it stops at 2 and leaves "a".
            continue;
        }
        // Prefixes are combined with OR, so their order and repetition do not matter.
        event->set_modifiers(static_cast<EventModifiers>(static_cast<int32_t>(event->get_modifiers()) | modifier));
        ++at;
    }
    qv::Ref<System::String> rest = System::String::FromUtf16(key->View().substr(static_cast<size_t>(at)))->ToLower();

    Statics& s = S();
    if (s.s_KeyNameTable.IsNull())
    {
        using Table = System::Collections::Generic::Dictionary<qv::Ref<System::String>, int32_t>;
        qv::Ref<Table> table = qv::New<Table>();
        for (int32_t row = 0; row < 49; ++row)
            table->Add(System::String::FromUtf8(kKeyRows[row].name), row);
        // Stored only when complete, so a failure while filling it does not leave a partial table
        // for later calls. The values are row indexes into kKeyRows.
        s.s_KeyNameTable = table;
    }
    int32_t row = 0;
    if (s.s_KeyNameTable->TryGetValue(rest, row))
    {
        const KeyRow& r = kKeyRows[row];
        // For "&F5" the name becomes "f5": the character is left alone, the key code is 286 and
        // the FunctionKey bit joins Alt.
        if (r.character != 0)
            event->set_character(r.character);
        event->set_keyCode(static_cast<KeyCode>(r.keyCode));
        const int32_t modifiers = static_cast<int32_t>(event->get_modifiers());
        if (r.rule == kFunctionKeySet)
            event->set_modifiers(static_cast<EventModifiers>(modifiers | kModifierFunctionKey));
        else if (r.rule == kFunctionKeyClear)
            event->set_modifiers(static_cast<EventModifiers>(modifiers & ~kModifierFunctionKey));
        return event;
    }
    if (rest->Length() == 1)
    {
        const char16_t c = (*rest)[0];
        event->set_character(c);
        // The character's own code serves as the key code, so "a" and "A" both give 97.
        event->set_keyCode(static_cast<KeyCode>(c));
        // With a modifier the key is a command rather than typed text: "a" keeps its character,
        // "^a" has character 0 and key code 97.
        if (static_cast<int32_t>(event->get_modifiers()) != 0)
            event->set_character(0);
        return event;
    }
    // The parse reports an unknown name by raising. Catching it here lets a bad name be logged
    // without breaking the caller.
    qv::Ref<System::Exception> failure =
        qv::Catch([&] { event->set_keyCode(static_cast<KeyCode>(qv::ParseEnum(qv::TypeOf<KeyCode>(), rest, true))); });
    if (!failure.IsNull())
    {
        // Only ArgumentException and its subclasses mean a bad name; other failures go on to the
        // caller.
        if (!qv::IsInstanceOf(failure.get(), &System::ArgumentException::s_Type))
            qv::Raise(failure.get());
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
        (*args)[0] = rest;
        Debug::LogErrorFormat(nullptr, System::String::FromUtf8("Unable to find key name that matches '{0}'"), args);
    }
    return event;
}

int32_t Event::GetHashCode()
{
    // The starting value for events that are neither key nor mouse events.
    int32_t hash = 1;
    if (get_isKey())
        hash = static_cast<int32_t>(get_keyCode());
    if (get_isMouse())
        hash = get_mousePosition().GetHashCode();
    return (hash * 37) | static_cast<int32_t>(get_modifiers());
}

// Equal means the same type and modifiers, and then the same key code for key events or the same
// position for mouse events. The character is not compared.
bool Event::Equals(qv::Ref<System::Object> obj)
{
    if (obj.IsNull())
        return false;
    if (obj.get() == this)
        return true;
    if (obj->GetClass() != GetClass())
        return false;
    qv::Ref<Event> other = qv::AsObject<Event>(obj.get());
    if (get_type() != other->get_type())
        return false;
    // XOR leaves the bits that differ: 33 and 1 differ only by 32, which the mask removes, so they
    // match.
    if (((static_cast<int32_t>(get_modifiers()) ^ static_cast<int32_t>(other->get_modifiers())) & ~kModifierCapsLock) !=
        0)
        return false;
    if (get_isKey())
        return get_keyCode() == other->get_keyCode();
    if (get_isMouse())
        return get_mousePosition() == other->get_mousePosition();
    // Events of other types have no data to compare here, so two separate objects are unequal even
    // when their types match.
    return false;
}

qv::Ref<System::String> Event::ToString()
{
    auto name = [](auto value) { return qv::BoxOf(value)->ToString()->ToUtf8(); };
    const EventType type = get_type();
    std::string text;
    if (get_isKey())
    {
        const char16_t c = get_character();
        // The character is printed as its number, 97 for "a", which keeps control characters such
        // as a newline out of the text.
        if (c != 0)
            text = "Event:" + name(type) + "   Character:" + std::to_string(static_cast<int32_t>(c)) +
                   "   Modifiers:" + name(get_modifiers()) + "   KeyCode:" + name(get_keyCode());
        else
            text =
                "Event:" + name(type) + "   Modifiers:" + name(get_modifiers()) + "   KeyCode:" + name(get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        // std::to_string writes six decimals, so 10.5 appears as 10.500000.
        text = "Event: " + name(type) + "   Position: (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
               ") Modifiers: " + name(get_modifiers());
    }
    else if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
        text = "Event: " + name(type) + "  \"" + get_commandName()->ToUtf8() + "\"";
    else
        text = "Event: " + name(type);
    return System::String::FromUtf8(text);
}
} // namespace TarvoEngine

// The forwarding methods generated from Event.api.
#include "Managed/TarvoEngine/Event.api.inc"
