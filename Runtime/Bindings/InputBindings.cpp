// The natives of Input, Gyroscope, Handheld and TouchScreenKeyboard (Input.api): key, mouse, axis
// and text state from the input manager; touches, samples, orientation, motion sensors, the
// keyboard and movies from the shell through its scripting queries.
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Utf.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingChecks.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{
// Checks and converts the arguments of managed calls before passing them on, so bad key codes,
// button numbers and indices raise an exception instead of reaching the engine. Names become
// NUL-terminated UTF-8 first, and results are copied into the caller's managed values. A shell
// query is an optional function pointer: it is tested for null before use, and a missing one gives
// a neutral result, does nothing or raises. A managed keyboard owns one native request through its
// stored pointer, from construction until Destroy; once that is zero, its text and state calls
// give empty answers.
const ScriptingShellQueries& Shell()
{
    return GetScriptingShellQueries();
}

// A managed name as NUL-terminated UTF-8, on the stack for names of ordinary length (axes are
// read every frame).
class NameText
{
  public:
    // After construction m_Text points either into this object's own stack buffer or into its heap
    // string, so a plain copy would still refer to the source object. Use it as a local or as a
    // temporary within one call.
    explicit NameText(const qv::Ref<System::String>& name)
    {
        // A null name counts as zero units and becomes the empty string, so callers need no null
        // check of their own.
        const size_t units = name.IsNull() ? 0 : static_cast<size_t>(name->Length());
        if (units > kStackUnits)
        {
            m_Heap.emplace(ScriptingStringObjectToCoreString(name.get()));
            m_Text = m_Heap->c_str();
            return;
        }
        // Names are nearly always ASCII: one narrowing pass, the full converter only otherwise.
        const char16_t* chars = units == 0 ? nullptr : name->Chars();
        char16_t any = 0;
        for (size_t i = 0; i < units; ++i)
        {
            // ORing the units together keeps every high bit seen, so one test after the loop tells
            // whether any character was outside ASCII. For "é" (0xE9) the result is at least 0x80.
            any |= chars[i];
            m_Stack[i] = static_cast<char>(chars[i]);
        }
        size_t written = units;
        // The narrowed bytes are wrong for non-ASCII text, so the converter overwrites them from
        // the start of the buffer. One byte is held back from its capacity for the terminator
        // written below.
        if (any >= 0x80)
            written = qv::ConvertUtf16ToUtf8(chars, units, m_Stack, sizeof m_Stack - 1);
        m_Stack[written] = '\0';
        m_Text = m_Stack;
    }
    const char* c_str() const { return m_Text; }

  private:
    static constexpr size_t kStackUnits = 63;
    // Four bytes a unit plus the terminator make 253 bytes. UTF-8 needs at most three bytes for a
    // UTF-16 unit, so 63 units take 189 at most and the conversion cannot run out of room.
    char m_Stack[4 * kStackUnits + 1];
    // Only long names need it: nothing is made for the usual ones.
    std::optional<core::string> m_Heap;
    const char* m_Text;
};

// 0 reads false; anything outside 1..569 is refused.
bool KeyCodeAccepted(int32_t key)
{
    if (key == 0)
        return false;
    // The upper bound is exclusive: kKeyCount itself is already refused.
    if (key < 1 || key >= InputManager::kKeyCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return true;
}

// Turns a key name into a code that is never 0, because 0 is the lookup's answer for an unknown
// name and raises here. The string callers can therefore query the input manager without the check
// the integer versions make.
int32_t KeyCodeOfName(const qv::Ref<System::String>& name)
{
    // Held in a named local because the text is needed twice, for the lookup and for the error
    // message.
    const NameText text(name);
    const int32_t key = StringToKeyCode(text.c_str());
    if (key == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return key;
}

// Mouse buttons share the key table, as consecutive codes from kMouseButton0. Button 2 becomes
// kMouseButton0 + 2, and the usual key queries then answer for it.
int32_t MouseButtonKey(int32_t button)
{
    if (button < 0 || button > 6)
        RaiseArgumentException("Invalid mouse button index.");
    return InputManager::kMouseButton0 + button;
}

// The keyboard request a managed keyboard owns (72 bytes on this platform's ABI).
struct OnScreenKeyboard
{
    int32_t keyboardType;
    // Its characters are handed to the shell when the keyboard is created. They live as long as
    // the request does, unlike the initial text, which is a local of the constructor helper.
    core::string placeholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

// Gives null both for a null reference and for a keyboard whose pointer is zero, so one test
// covers a missing object and a destroyed one.
OnScreenKeyboard* KeyboardOf(const qv::Ref<TarvoEngine::TouchScreenKeyboard>& self)
{
    return self.IsNull() ? nullptr : reinterpret_cast<OnScreenKeyboard*>(self->GetNativeKeyboard());
}

void FreeKeyboard(OnScreenKeyboard* keyboard)
{
    // The memory label must be the one used with TARVO_NEW in the constructor helper.
    if (keyboard != nullptr)
        TARVO_DELETE(keyboard, kMemScriptingNativeRuntime);
}
} // namespace

// ---- Input ------------------------------------------------------------------------------------

int32_t Input_mainGyroIndex_Internal()
{
    return 0;
}

bool Input_GetKeyInt(int32_t key)
{
    // The && matters: for key 0 the input manager is not asked at all, and an invalid code has
    // raised before this point.
    return KeyCodeAccepted(key) && GetInputManager().GetKey(key);
}

bool Input_GetKeyDownInt(int32_t key)
{
    return KeyCodeAccepted(key) && GetInputManager().GetKeyDown(key);
}

bool Input_GetKeyUpInt(int32_t key)
{
    return KeyCodeAccepted(key) && GetInputManager().GetKeyUp(key);
}

bool Input_GetKeyString(qv::Ref<System::String> name)
{
    const int32_t key = KeyCodeOfName(name);
    return GetInputManager().GetKey(key);
}

bool Input_GetKeyDownString(qv::Ref<System::String> name)
{
    const int32_t key = KeyCodeOfName(name);
    return GetInputManager().GetKeyDown(key);
}

float Input_GetAxis(qv::Ref<System::String> axisName)
{
    // The temporary NameText lives until the end of the full expression, so its pointer stays
    // valid for the whole lookup. Storing c_str() in a variable first would leave it dangling.
    return GetInputManager().GetAxis(NameText(axisName).c_str());
}

float Input_GetAxisRaw(qv::Ref<System::String> axisName)
{
    return GetInputManager().GetAxisRaw(NameText(axisName).c_str());
}

bool Input_GetButton(qv::Ref<System::String> buttonName)
{
    return GetInputManager().GetButton(NameText(buttonName).c_str());
}

bool Input_GetButtonDown(qv::Ref<System::String> buttonName)
{
    return GetInputManager().GetButtonDown(NameText(buttonName).c_str());
}

bool Input_GetMouseButton(int32_t button)
{
    return GetInputManager().GetKey(MouseButtonKey(button));
}

bool Input_GetMouseButtonDown(int32_t button)
{
    return GetInputManager().GetKeyDown(MouseButtonKey(button));
}

bool Input_GetMouseButtonUp(int32_t button)
{
    return GetInputManager().GetKeyUp(MouseButtonKey(button));
}

void Input_INTERNAL_get_mousePosition(TarvoEngine::Vector3& value)
{
    const float* p = GetInputManager().GetMousePosition();
    // The mouse has two coordinates; z is filled with 0 for the managed Vector3.
    value = TarvoEngine::Vector3{p[0], p[1], 0.0f};
}

void Input_INTERNAL_get_mouseScrollDelta(TarvoEngine::Vector2& value)
{
    const float* d = GetInputManager().GetMouseScrollDelta();
    value = TarvoEngine::Vector2{d[0], d[1]};
}

bool Input_get_mousePresent()
{
    return false;
}

bool Input_get_anyKey()
{
    return GetInputManager().GetAnyKey();
}

qv::Ref<System::String> Input_get_inputString()
{
    return System::String::FromUtf8(GetInputManager().GetInputString().c_str());
}

void Input_INTERNAL_get_acceleration(TarvoEngine::Vector3& value)
{
    // The zeros are the answer when the shell offers no acceleration query.
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (Shell().currentAcceleration != nullptr)
        Shell().currentAcceleration(xyz);
    value = TarvoEngine::Vector3{xyz[0], xyz[1], xyz[2]};
}

int32_t Input_get_accelerationEventCount()
{
    return Shell().accelerationEventCount != nullptr ? static_cast<int32_t>(Shell().accelerationEventCount()) : 0;
}

void Input_INTERNAL_CALL_GetAccelerationEvent(int32_t index, TarvoEngine::AccelerationEvent& value)
{
    // With two events, indices 0 and 1 pass and 2 raises. Without a count query the count is 0, so
    // every index is refused here.
    if (index < 0 || index >= Input_get_accelerationEventCount())
        RaiseArgumentException("Index out of bounds.");
    float sample[4];
    // An index that passed the count check can still fail when the sample is fetched. Raising then
    // keeps the uninitialised sample from being copied out.
    if (Shell().getAccelerationEvent == nullptr || !Shell().getAccelerationEvent(static_cast<size_t>(index), sample))
        RaiseTarvoException("Internal error.");
    // Copies the four floats over the managed struct as raw bytes, so its first 16 bytes must keep
    // the order in which the shell fills the sample.
    std::memcpy(&value, sample, sizeof sample);
}

int32_t Input_get_touchCount()
{
    return Shell().touchCount != nullptr ? static_cast<int32_t>(Shell().touchCount()) : 0;
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, TarvoEngine::Touch& value)
{
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    // The touch is copied as raw bytes below. This stops the build when the sizes differ, but it
    // does not notice reordered fields, so change both structs together.
    static_assert(sizeof(InputTouch) == sizeof(TarvoEngine::Touch));
    InputTouch touch;
    if (Shell().getTouch == nullptr || !Shell().getTouch(static_cast<size_t>(index), &touch))
        RaiseTarvoException("Internal error.");
    std::memcpy(&value, &touch, sizeof touch);
}

bool Input_get_touchSupported()
{
    return true;
}

TarvoEngine::DeviceOrientation Input_get_deviceOrientation()
{
    // Without the query the orientation is 0, and the number is cast to the managed enum
    // unchanged, so both sides must use the same values.
    const int32_t orientation = Shell().deviceOrientation != nullptr ? Shell().deviceOrientation() : 0;
    return static_cast<TarvoEngine::DeviceOrientation>(orientation);
}

TarvoEngine::IMECompositionMode Input_get_imeCompositionMode()
{
    return static_cast<TarvoEngine::IMECompositionMode>(GetInputManager().imeCompositionMode);
}

void Input_set_imeCompositionMode(TarvoEngine::IMECompositionMode value)
{
    GetInputManager().imeCompositionMode = static_cast<int32_t>(value);
}

qv::Ref<System::String> Input_get_compositionString()
{
    return System::String::FromUtf8(GetInputManager().GetCompositionString().c_str());
}

void Input_INTERNAL_get_compositionCursorPos(TarvoEngine::Vector2& value)
{
    const float* p = GetInputManager().compositionCursorPosition;
    value = TarvoEngine::Vector2{p[0], p[1]};
}

void Input_INTERNAL_set_compositionCursorPos(TarvoEngine::Vector2& value)
{
    // Written straight into the input manager's field, from which the getter above reads it back.
    GetInputManager().compositionCursorPosition[0] = value.x;
    GetInputManager().compositionCursorPosition[1] = value.y;
}

// ---- Gyroscope, Handheld ----------------------------------------------------------------------

void Gyroscope_setEnabled_Internal(int32_t idx, bool enabled)
{
    // The index is ignored: the shell's start and stop queries take no argument, so there is one
    // motion source to switch.
    static_cast<void>(idx);
    // Both queries share a signature, so one is picked first and a single null test covers either
    // choice.
    void (*change)() = enabled ? Shell().startMotionUpdates : Shell().stopMotionUpdates;
    if (change != nullptr)
        change();
}

bool Handheld_INTERNAL_CALL_PlayFullScreenMovie(qv::Ref<System::String> path, TarvoEngine::Color& bgColor,
                                                TarvoEngine::FullScreenMovieControlMode controlMode,
                                                TarvoEngine::FullScreenMovieScalingMode scalingMode)
{
    const core::string text = ScriptingStringObjectToCoreString(path.get());
    // The colour crosses as 8 bits a channel.
    auto channel = [](float v) { return float(uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    if (!text.empty() && Shell().playFullScreenMovie != nullptr)
        Shell().playFullScreenMovie(text.c_str(), channel(bgColor.r), channel(bgColor.g), channel(bgColor.b),
                                    channel(bgColor.a), static_cast<int>(controlMode), static_cast<int>(scalingMode));
    // True is returned in every case, also for an empty path or a shell without movie playback, so
    // it does not tell whether a movie ran.
    return true;
}

// ---- TouchScreenKeyboard ----------------------------------------------------------------------

void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(
    qv::Ref<TarvoEngine::TouchScreenKeyboard> self,
    TarvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, qv::Ref<System::String> text,
    qv::Ref<System::String> textPlaceholder)
{
    // Checked before anything is allocated, since the request has to be stored in this object.
    if (self.IsNull())
        qv::ThrowNullReference();
    // The initial text is not kept in the request; it only has to last until keyboardCreate
    // returns.
    const core::string initial = ScriptingStringObjectToCoreString(text.get());
    auto* keyboard = TARVO_NEW(OnScreenKeyboard, kMemScriptingNativeRuntime)();
    keyboard->keyboardType = static_cast<int32_t>(arguments.keyboardType);
    keyboard->placeholder = ScriptingStringObjectToCoreString(textPlaceholder.get());
    // The flags arrive as integers; any non-zero value counts as true.
    keyboard->autocorrection = arguments.autocorrection != 0;
    keyboard->multiline = arguments.multiline != 0;
    keyboard->secure = arguments.secure != 0;
    keyboard->alert = arguments.alert != 0;
    // A request held before is freed, not lost.
    FreeKeyboard(KeyboardOf(self));
    // From here the managed object owns the request, and Destroy finds it through this pointer. It
    // is stored before the shell is called.
    self->SetNativeKeyboard(static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(keyboard)));
    if (Shell().keyboardCreate != nullptr)
        Shell().keyboardCreate(keyboard->keyboardType, keyboard->autocorrection, keyboard->multiline, keyboard->secure,
                               keyboard->alert, initial.c_str(), keyboard->placeholder.c_str());
    // Creation and showing are separate queries and run in this order, so a new keyboard appears
    // without managed code setting it active.
    if (Shell().keyboardShow != nullptr)
        Shell().keyboardShow();
}

// Releases only the native request. No shell query is made, so hiding the keyboard is left to
// set_active(false).
void TouchScreenKeyboard_Destroy(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    OnScreenKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    // Zeroed first: a second Destroy (or the finalizer after it) never reaches the freed request.
    self->SetNativeKeyboard(qv::IntPtr{});
    FreeKeyboard(keyboard);
}

qv::Ref<System::String> TouchScreenKeyboard_get_text(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    if (KeyboardOf(self) == nullptr || Shell().keyboardGetText == nullptr)
        return System::String::FromUtf8("");
    // The shell query takes no keyboard argument, so all live managed keyboards read the same
    // text.
    return System::String::FromUtf8(Shell().keyboardGetText().c_str());
}

void TouchScreenKeyboard_set_text(qv::Ref<TarvoEngine::TouchScreenKeyboard> self, qv::Ref<System::String> value)
{
    if (KeyboardOf(self) != nullptr && Shell().keyboardSetText != nullptr)
        Shell().keyboardSetText(ScriptingStringObjectToCoreString(value.get()).c_str());
}

void TouchScreenKeyboard_set_hideInput(bool value)
{
    if (Shell().keyboardSetInputHidden != nullptr)
        Shell().keyboardSetInputHidden(value);
}

namespace
{
// Answers false for a destroyed keyboard or a missing query, and asks the shell only when both are
// present.
bool KeyboardState(const qv::Ref<TarvoEngine::TouchScreenKeyboard>& self, bool (*state)())
{
    return KeyboardOf(self) != nullptr && state != nullptr && state();
}
} // namespace

bool TouchScreenKeyboard_get_active(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    return KeyboardState(self, Shell().keyboardIsActive);
}

void TouchScreenKeyboard_set_active(qv::Ref<TarvoEngine::TouchScreenKeyboard> self, bool value)
{
    // A destroyed keyboard can neither show nor hide the shell's keyboard, which may by now serve
    // another object.
    if (KeyboardOf(self) == nullptr)
        return;
    void (*change)() = value ? Shell().keyboardShow : Shell().keyboardHide;
    if (change != nullptr)
        change();
}

bool TouchScreenKeyboard_get_done(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    return KeyboardState(self, Shell().keyboardIsDone);
}

bool TouchScreenKeyboard_get_wasCanceled(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    return KeyboardState(self, Shell().keyboardWasCanceled);
}

bool TouchScreenKeyboard_get_canGetSelection(qv::Ref<TarvoEngine::TouchScreenKeyboard> self)
{
    // This and the selection call below depend on the shell's keyboard alone, not on whether this
    // object still holds a request.
    static_cast<void>(self);
    return Shell().keyboardExists != nullptr && Shell().keyboardExists();
}

void TouchScreenKeyboard_GetSelectionInternal(qv::Ref<TarvoEngine::TouchScreenKeyboard> self, int32_t& start,
                                              int32_t& length)
{
    static_cast<void>(self);
    // Set first, so the caller gets an empty selection at 0 when there is no keyboard or no
    // selection query.
    start = 0;
    length = 0;
    if (Shell().keyboardExists != nullptr && Shell().keyboardExists() && Shell().keyboardGetSelection != nullptr)
        Shell().keyboardGetSelection(&start, &length);
}

bool TouchScreenKeyboard_get_visible()
{
    // Static on the managed side, so it asks the same query as the active getter but without
    // needing a live keyboard object.
    return Shell().keyboardIsActive != nullptr && Shell().keyboardIsActive();
}

// The tables generated from Input.api.
#include "Managed/TarvoEngine/Input.natives.inc"
