/*
 * Holds key, mouse and joystick state and evaluates named virtual axes from it. Devices write
 * through SetKeyState, SetJoystickAxis and SimulateMouseFromTouches; ProcessInput then updates the
 * axes, and the GetAxis and GetButton queries combine those that share a name. InputEndFrame
 * clears the per-frame edges and deltas, so it has to follow both ProcessInput and the queries.
 * Keys are integer codes at run time and names in stored data, translated through a sorted table
 * built once.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Key names, built once: the name of every code, and the codes sorted by name for lookups.
struct KeyNameTable
{
    char names[InputManager::kKeyCount][48];
    // Holds codes, not positions: byName[i] is the code whose name comes i-th in strcmp order, and
    // just the first byNameCount entries are filled.
    int16_t byName[InputManager::kKeyCount];
    int byNameCount;
};
KeyNameTable* g_KeyNames = nullptr;

// Runs at class initialization and also from both name lookups, so a lookup works even before the
// class is initialized. Later calls return at once.
void BuildKeyNames()
{
    if (g_KeyNames != nullptr)
        return;
    KeyNameTable* t = TARVO_NEW(KeyNameTable, kMemResource)();
    // An empty first character marks a code without a name. The one-character names set below also
    // rely on the zeros for their terminator.
    memset(t->names, 0, sizeof t->names);
    auto set = [t](int code, const char* name) { snprintf(t->names[code], sizeof t->names[code], "%s", name); };
    set(8, "backspace");
    set(9, "tab");
    set(12, "clear");
    set(13, "return");
    set(19, "pause");
    set(27, "escape");
    set(32, "space");
    // Printable characters are named by themselves and use their ASCII codes. Upper-case letters
    // (65 to 90) get no name, so a lookup of "A" finds nothing while "a" gives 97.
    for (int c = 33; c <= 64; ++c)
        if (c != 37)
            t->names[c][0] = static_cast<char>(c);
    for (int c = 91; c <= 122; ++c)
        t->names[c][0] = static_cast<char>(c);
    set(127, "delete");
    char text[48];
    for (int i = 0; i < 96; ++i)
    {
        snprintf(text, sizeof text, "world %d", i);
        set(160 + i, text);
    }
    for (int i = 0; i < 10; ++i)
    {
        snprintf(text, sizeof text, "[%d]", i);
        set(256 + i, text);
    }
    static const char* const kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    for (int i = 0; i < 7; ++i)
        set(266 + i, kKeypad[i]);
    static const char* const kArrows[] = {"up",   "down", "right",   "left",     "insert",
                                          "home", "end",  "page up", "page down"};
    for (int i = 0; i < 9; ++i)
        set(273 + i, kArrows[i]);
    for (int i = 0; i < 15; ++i)
    {
        snprintf(text, sizeof text, "f%d", i + 1);
        set(282 + i, text);
    }
    static const char* const kModifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                             "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                             "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                             "help",       "print screen", "sys req",     "break",       "menu",
                                             "power",      "euro",         "undo"};
    for (int i = 0; i < 23; ++i)
        set(300 + i, kModifiers[i]);
    for (int i = 0; i < 7; ++i)
    {
        snprintf(text, sizeof text, "mouse %d", i);
        set(323 + i, text);
    }
    for (int i = 0; i < 20; ++i)
    {
        snprintf(text, sizeof text, "joystick button %d", i);
        set(330 + i, text);
    }
    // Each joystick has a run of 20 codes after the 20 generic ones: "joystick 2 button 3" is 350
    // + 20 + 3 = 373. The last one is 569, so kKeyCount must be greater than that.
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
        {
            snprintf(text, sizeof text, "joystick %d button %d", j, b);
            set(350 + 20 * (j - 1) + b, text);
        }
    // Named codes sorted by name; every name is unique, the empty name is never looked up.
    int n = 0;
    for (int c = 0; c < InputManager::kKeyCount; ++c)
        if (t->names[c][0] != 0)
            t->byName[n++] = static_cast<int16_t>(c);
    // The order must be that of strcmp, because StringToKeyCode bisects with the same comparison.
    std::sort(t->byName, t->byName + n, [t](int16_t a, int16_t b) { return strcmp(t->names[a], t->names[b]) < 0; });
    t->byNameCount = n;
    g_KeyNames = t;
}

void InputManagerClassInit()
{
    BuildKeyNames();
}

// The pointer is reset so that a later BuildKeyNames builds a new table and does not use the freed
// one.
void InputManagerClassCleanup()
{
    if (g_KeyNames != nullptr)
        TARVO_DELETE(g_KeyNames, kMemResource);
    g_KeyNames = nullptr;
}

// Hashes the bytes without the terminator. The name queries hash their argument the same way, and
// the two must stay in step or no axis would match.
uint32_t InputAxisNameHash(const core::string& name)
{
    return HashBytesFNV1a(name.c_str(), name.size());
}

// An empty button name becomes code 0 in MakeDefaultAxis, meaning no key; SetKeyState refuses that
// code.
struct DefaultAxis
{
    const char* name;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t type;
    int32_t axis;
};

// Repeated names are intended: the keyboard and joystick rows of "Horizontal" are separate axes
// that GetAxis combines. A sensitivity of 3 takes a third of a second from 0 to 1, while 1000 gets
// there within one frame of a millisecond or more.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0, 0},
    {"Vertical", "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0, 0},
    {"Fire1", "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "space", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Mouse X", "", "", "", "", 0, 0, 0.1f, false, false, 1, 0},
    {"Mouse Y", "", "", "", "", 0, 0, 0.1f, false, false, 1, 1},
    {"Mouse ScrollWheel", "", "", "", "", 0, 0, 0.1f, false, false, 1, 2},
    {"Horizontal", "", "", "", "", 0, 0.19f, 1, false, false, 2, 0},
    {"Vertical", "", "", "", "", 0, 0.19f, 1, false, true, 2, 1},
    {"Fire1", "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Cancel", "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
};
constexpr size_t kDefaultAxisCount = sizeof kDefaultAxes / sizeof kDefaultAxes[0];
// Index of the first "Submit" row above. The rows from here to the end are appended to old data,
// so inserting a row before them means raising this number, and anything added after them is
// appended as well.
constexpr size_t kFirstSubmitAxis = 15;

InputAxis MakeDefaultAxis(const DefaultAxis& d)
{
    InputAxis a(d.name);
    a.positiveButton = StringToKeyCode(d.positive);
    a.negativeButton = StringToKeyCode(d.negative);
    a.altPositiveButton = StringToKeyCode(d.altPositive);
    a.altNegativeButton = StringToKeyCode(d.altNegative);
    a.gravity = d.gravity;
    a.dead = d.dead;
    a.sensitivity = d.sensitivity;
    a.snap = d.snap;
    a.invert = d.invert;
    a.type = d.type;
    a.axis = d.axis;
    return a;
}

// The hash rejects most axes cheaply; length and bytes are still compared, since different names
// can share a hash.
bool AxisNameMatches(const InputAxis& a, uint32_t hash, const char* name, size_t length)
{
    return a.GetNameHash() == hash && a.GetName().size() == length && memcmp(a.GetName().c_str(), name, length) == 0;
}

// A key name as stored; reading turns it back into a code. A name the data does not hold keeps
// the current code.
template <typename TransferFunction> void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    if constexpr (TransferFunction::IsReading())
    {
        // The single \x01 character is a marker that no key name uses. If it is still there after
        // the transfer, the data had no such field and the code stays; an empty or unknown name,
        // by contrast, sets the code to 0.
        core::string value("\x01", 1, kMemTempAlloc);
        transfer.Transfer(value, name);
        if (!(value.size() == 1 && value[0] == '\x01'))
            code = StringToKeyCode(value.c_str());
    }
    else
    {
        core::string value(KeyCodeToString(code), kMemTempAlloc);
        transfer.Transfer(value, name);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Key names

int StringToKeyCode(const char* name)
{
    // Code 0 means no key, both for an empty name here and for a name the search below does not
    // find.
    if (name == nullptr || name[0] == 0)
        return 0;
    BuildKeyNames();
    const KeyNameTable& t = *g_KeyNames;
    int lo = 0, hi = t.byNameCount;
    // Bisects the half-open range [lo, hi): a name that sorts too early moves lo past mid, one
    // that sorts too late pulls hi down to mid, and the range is empty when the name is absent.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        const int c = strcmp(t.names[t.byName[mid]], name);
        if (c == 0)
            return t.byName[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// The pointer refers into the shared table and is valid until class cleanup. A code without a name
// gives "", just as one out of range does.
const char* KeyCodeToString(int code)
{
    if (code < 0 || code >= InputManager::kKeyCount)
        return "";
    BuildKeyNames();
    return g_KeyNames->names[code];
}

// ---------------------------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis() : m_NameHash(InputAxisNameHash(m_Name)) {}

InputAxis::InputAxis(const char* name)
{
    SetName(name);
}

// Name and hash have to change together, as the queries compare the hash first. Null counts as the
// empty name.
void InputAxis::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    m_NameHash = InputAxisNameHash(m_Name);
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value is already inverted for callers. It is turned back here so that the steps
    // below, which build on last frame's value, work in the direction of the buttons; the end of
    // the function inverts it again.
    if (invert)
        m_Value = -m_Value;
    switch (type)
    {
    case kInputAxisKeyOrMouseButton:
    {
        const bool pos = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool neg = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        m_RawValue = 0.0f;
        // Opposite buttons cancel: the raw value is 0 and the smoothed value stays where it is,
        // without falling back by gravity.
        if (pos && neg)
            break;
        if (pos)
        {
            // With snap, reversing direction spends this frame on the jump to 0, and the value
            // starts to rise in the next.
            if (snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value += dt * sensitivity;
                // While the value is still on the other side, gravity helps it back. With dt 0.02,
                // sensitivity 3 and gravity 3, a value of -0.5 goes to -0.44 and then to -0.38 in
                // one frame.
                if (m_Value < 0.0f)
                    m_Value += dt * gravity;
            }
            m_Value = std::min(m_Value, 1.0f);
            m_RawValue = 1.0f;
        }
        else if (neg)
        {
            if (snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= dt * sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= dt * gravity;
            }
            m_Value = std::max(m_Value, -1.0f);
            m_RawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // With no button held the value falls back to 0, and the clamp stops it from crossing
            // over: 0.05 - 3 x 0.02 would be -0.01 and becomes 0. A gravity of 0 leaves the value
            // where it was released.
            if (m_Value > 0.0f)
                m_Value = std::max(m_Value - gravity * dt, 0.0f);
            else if (m_Value < 0.0f)
                m_Value = std::min(m_Value + gravity * dt, 0.0f);
        }
        break;
    }
    case kInputAxisMouseMovement:
    {
        const float* delta = input.GetMouseDelta();
        const float* scroll = input.GetMouseScrollDelta();
        // Axis 0 and 1 are mouse x and y, 3 is scroll[0], and other numbers, 2 among them, read
        // scroll[1]. The deltas already cover one frame, so dt is not applied, and the result is
        // not limited to [-1, 1].
        m_RawValue = axis == 0 ? delta[0] : axis == 1 ? delta[1] : axis == 3 ? scroll[0] : scroll[1];
        m_Value = m_RawValue * sensitivity;
        break;
    }
    case kInputAxisJoystick:
    {
        m_RawValue = input.GetJoystickAxis(joyNum, axis);
        const float v = m_RawValue * sensitivity;
        // The range between the dead zone and 1 is stretched to start at 0, so the value does not
        // jump as the stick leaves the zone. With dead 0.19 and sensitivity 1, an input of 0.19
        // gives 0 and 0.595 gives 0.405 / 0.81 = 0.5. Sensitivity applies before the dead zone is
        // tested.
        if (v > 1.0f)
            m_Value = 1.0f;
        else if (v < -1.0f)
            m_Value = -1.0f;
        else if (-dead < v && v < dead)
            m_Value = 0.0f;
        else if (v > 0.0f)
            m_Value = (v - dead) / (1.0f - dead);
        else
            m_Value = -((-v - dead) / (1.0f - dead));
        break;
    }
    default:
        break;
    }
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

template <typename TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // An axis holds no object references, so a pass that remaps them has nothing to visit.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Name, "m_Name");
        // The hash is not part of the stored data and must be computed again from the name just
        // read.
        if constexpr (TransferFunction::IsReading())
            m_NameHash = InputAxisNameHash(m_Name);
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        TransferKeyName(transfer, negativeButton, "negativeButton");
        TransferKeyName(transfer, positiveButton, "positiveButton");
        TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
        TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
}

// ---------------------------------------------------------------------------------------------
// InputManager

InputManager::InputManager(MemLabel label) : GlobalGameManager(label), m_Axes(label)
{
    memset(m_KeysDown, 0, sizeof m_KeysDown);
    memset(m_KeysPressed, 0, sizeof m_KeysPressed);
    memset(m_KeysReleased, 0, sizeof m_KeysReleased);
    memset(m_Joysticks, 0, sizeof m_Joysticks);
    m_MouseDelta[0] = m_MouseDelta[1] = 0.0f;
    m_MouseScrollDelta[0] = m_MouseScrollDelta[1] = 0.0f;
    m_MousePosition[0] = m_MousePosition[1] = 0.0f;
    m_QuitRequested[0] = m_QuitRequested[1] = false;
    m_PreviousMouseEventButtons[0] = m_PreviousMouseEventButtons[1] = false;
    // Gives a new manager working axes even if no stored data is read into it afterwards.
    SetDefaultAxes();
}

InputManager::~InputManager() = default;

// The list is emptied first, so calling this again does not add the defaults twice.
void InputManager::SetDefaultAxes()
{
    m_Axes.clear();
    for (size_t i = 0; i < kDefaultAxisCount; ++i)
        m_Axes.push_back(MakeDefaultAxis(kDefaultAxes[i]));
}

void InputManager::AppendSubmitAndCancelAxes()
{
    for (size_t i = kFirstSubmitAxis; i < kDefaultAxisCount; ++i)
        m_Axes.push_back(MakeDefaultAxis(kDefaultAxes[i]));
}

// Restores the axes and the composition string; key, mouse and joystick state is left alone.
void InputManager::ResetDefaults()
{
    m_CompositionString.clear();
    SetDefaultAxes();
}

void InputManager::SetKeyState(int key, bool down)
{
    if (key <= 0 || key >= kKeyCount)
        return;
    // Read before the bits change, because the edges depend on the old state: reporting a held key
    // as down again sets no new press. A key pressed and released within one frame ends with both
    // edge bits set and the down bit clear.
    const bool held = TestBit(m_KeysDown, key);
    if (down)
    {
        if (!held)
            SetBit(m_KeysPressed, key, true);
        SetBit(m_KeysDown, key, true);
    }
    else
    {
        if (held)
            SetBit(m_KeysReleased, key, true);
        SetBit(m_KeysDown, key, false);
    }
}

// Row 0 is rebuilt by ProcessInput from the other rows, so a value written to it here lasts until
// then. Devices belong in rows 1 and up.
void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return;
    m_Joysticks[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return 0.0f;
    return m_Joysticks[joystick][axis];
}

bool InputManager::GetAnyKey() const
{
    // The pressed bits are included so that a key that went down and up within one frame still
    // counts.
    for (int w = 0; w < kKeyWords; ++w)
        if ((m_KeysDown[w] | m_KeysPressed[w]) != 0)
            return true;
    return false;
}

// Does not look at the axis type, unlike GetButtonDown, so buttons set on a mouse or joystick axis
// count as well. The name must not be null, as strlen reads it.
bool InputManager::GetButton(const char* name) const
{
    const size_t length = strlen(name);
    const uint32_t hash = HashBytesFNV1a(name, length);
    for (const InputAxis& a : m_Axes)
        if (AxisNameMatches(a, hash, name, length) && (GetKey(a.positiveButton) || GetKey(a.negativeButton) ||
                                                       GetKey(a.altPositiveButton) || GetKey(a.altNegativeButton)))
            return true;
    return false;
}

// Relies on the press edges, so it answers true from the press until InputEndFrame clears them,
// however long the key is held.
bool InputManager::GetButtonDown(const char* name) const
{
    const size_t length = strlen(name);
    const uint32_t hash = HashBytesFNV1a(name, length);
    for (const InputAxis& a : m_Axes)
        if (a.type == kInputAxisKeyOrMouseButton && AxisNameMatches(a, hash, name, length) &&
            (GetKeyDown(a.positiveButton) || GetKeyDown(a.negativeButton) || GetKeyDown(a.altPositiveButton) ||
             GetKeyDown(a.altNegativeButton)))
            return true;
    return false;
}

float InputManager::GetAxis(const char* name) const
{
    const size_t length = strlen(name);
    const uint32_t hash = HashBytesFNV1a(name, length);
    float result = 0.0f;
    // The value furthest from 0 wins and keeps its sign: 0.4 from the keys and -0.7 from the stick
    // give -0.7. On a tie the earlier axis wins, and an unknown name gives 0.
    for (const InputAxis& a : m_Axes)
        if (AxisNameMatches(a, hash, name, length) && std::fabs(a.GetValue()) > std::fabs(result))
            result = a.GetValue();
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    const size_t length = strlen(name);
    const uint32_t hash = HashBytesFNV1a(name, length);
    float result = 0.0f;
    for (const InputAxis& a : m_Axes)
    {
        if (!AxisNameMatches(a, hash, name, length))
            continue;
        // Only key axes answer without smoothing, as -1, 0 or 1; mouse and joystick axes give the
        // same value as GetAxis, with sensitivity and dead zone applied.
        const float v = a.type == kInputAxisKeyOrMouseButton ? a.GetRawValue() : a.GetValue();
        if (std::fabs(v) > std::fabs(result))
            result = v;
    }
    return result;
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 collects the strongest deflection over the joysticks, so 0.3 and -0.8 give -0.8. It is
    // what an axis with joyNum 0 reads and must be ready before the axes update. Zeroing it first
    // lets it return to rest when the sticks do.
    for (int a = 0; a < kJoystickAxes; ++a)
        m_Joysticks[0][a] = 0.0f;
    for (int row = 1; row < kJoystickRows; ++row)
        for (int a = 0; a < kJoystickAxes; ++a)
            if (std::fabs(m_Joysticks[row][a]) > std::fabs(m_Joysticks[0][a]))
                m_Joysticks[0][a] = m_Joysticks[row][a];
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::ProcessInput()
{
    const TimeManager* tm = GetTimeManagerPtr();
    // Without a time manager the step is 0: key axes then neither rise nor fall, though snap still
    // works, and mouse and joystick axes update as usual.
    ProcessInput(tm != nullptr ? tm->GetDeltaTime() : 0.0f);
}

// Forgets held keys as well, so a key that is still held counts as a new press when it is next
// reported down. The mouse position and the touch history are kept.
void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
        a.ResetValue();
    memset(m_KeysDown, 0, sizeof m_KeysDown);
    memset(m_KeysPressed, 0, sizeof m_KeysPressed);
    memset(m_KeysReleased, 0, sizeof m_KeysReleased);
    memset(m_Joysticks, 0, sizeof m_Joysticks);
    m_MouseDelta[0] = m_MouseDelta[1] = 0.0f;
    m_MouseScrollDelta[0] = m_MouseScrollDelta[1] = 0.0f;
}

// Held keys, joystick values and the mouse position carry over into the next frame; what is
// cleared here describes a single frame.
void InputManager::InputEndFrame()
{
    memset(m_KeysPressed, 0, sizeof m_KeysPressed);
    memset(m_KeysReleased, 0, sizeof m_KeysReleased);
    m_MouseDelta[0] = m_MouseDelta[1] = 0.0f;
    m_MouseScrollDelta[0] = m_MouseScrollDelta[1] = 0.0f;
    m_InputString.clear();
}

// Maps the number of active touches to mouse buttons and their average position to the mouse
// position: one touch holds button 0, two hold 0 and 1, three or more hold 0 to 2.
void InputManager::SimulateMouseFromTouches(int display, const InputTouch* touches, size_t count)
{
    // Active touches: not ended or cancelled, not indirect.
    int active = 0;
    int32_t clickCount = 1;
    for (size_t i = 0; i < count; ++i)
        if (touches[i].phase != 3 && touches[i].phase != 4 && touches[i].type != 1)
            ++active;
    for (int i = 0; i < active && i < static_cast<int>(count); ++i)
        clickCount = std::max(clickCount, touches[i].tapCount);

    bool down[3];
    for (int b = 0; b < 3; ++b)
    {
        down[b] = b < active;
        if (down[b])
            SetKeyState(kMouseButton0 + b, true);
        else if (b < m_PreviousTouchCount)
            SetKeyState(kMouseButton0 + b, false);
    }
    // Stored after the loop, which still needs the previous count.
    m_PreviousTouchCount = active;

    // The average of the touches summed (indirect ones are left out of both sum and count); with
    // nothing to average the mouse stays where it was.
    float sum[2] = {0.0f, 0.0f};
    int summed = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Ended touches do count here, unlike above, so in the frame of the last lift the mouse
        // still moves to where the finger left and the up event carries that position.
        if (touches[i].type == 1)
            continue;
        sum[0] += touches[i].position[0];
        sum[1] += touches[i].position[1];
        ++summed;
    }
    if (summed > 0)
    {
        const float x = sum[0] / static_cast<float>(summed);
        const float y = sum[1] / static_cast<float>(summed);
        // The delta is that of the average, so a change in the number of touches shows as motion:
        // a finger at x 100 joined by one at 300 moves the mouse to 200, a delta of 100.
        m_MouseDelta[0] = x - m_PreviousTouchPosition[0];
        m_MouseDelta[1] = y - m_PreviousTouchPosition[1];
        m_MousePosition[0] = x;
        m_MousePosition[1] = y;
        m_PreviousTouchPosition[0] = x;
        m_PreviousTouchPosition[1] = y;
        m_MouseScrollDelta[0] = m_MouseScrollDelta[1] = 0.0f;
    }
    // Comes last because the events are filled from the position and deltas set above.
    QueueMouseEvents(*this, display, down, m_PreviousMouseEventButtons, clickCount);
}

template <typename TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    // Data of version 1 or older gets the "Submit" and "Cancel" rows added behind the axes just
    // read, so this has to follow the transfer of m_Axes.
    if constexpr (TransferFunction::IsVersionTolerant())
        if (transfer.IsVersionSmallerOrEqual(1))
            AppendSubmitAndCancelAxes();
}

TARVO_IMPLEMENT_TRANSFERS(InputManager)

InputManager& GetInputManager()
{
    // Dereferences without a check; code that may run while no manager exists should use
    // GetInputManagerPtr and test for null.
    return *static_cast<InputManager*>(GetManagerByIndex(kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerByIndex(kInputManager));
}

void RegisterClass_InputManager()
{
    // Ties the key-name table to the class: the init hook builds it and the cleanup hook frees it.
    CompleteNativeClass({&TypeContainer<InputManager>::rtti, TypeOf<GlobalGameManager>(), "InputManager", "", 13,
                         sizeof(InputManager), &ProduceObjectOfClass<InputManager>, false, false,
                         &InputManagerClassInit, nullptr, &InputManagerClassCleanup});
}
