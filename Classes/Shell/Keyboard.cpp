#include "Classes/Shell/Keyboard.h"

#include "Runtime/Core/Logging/Log.h"

#include <cstring>
#include <optional>

namespace
{
// Next code point of UTF-8 text; malformed bytes read as U+FFFD, one byte at a time.
uint32_t NextKeyboardCodePoint(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
    }
    else
        return 0xFFFD;
    if (end - p < extra)
    {
        p = end;
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Single code units the platform's check counts as emoji (ranges inclusive).
struct KeyboardEmojiRange
{
    uint16_t first, last;
};
constexpr KeyboardEmojiRange kKeyboardEmojiUnits[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsKeyboardEmojiUnit(uint32_t unit)
{
    for (const KeyboardEmojiRange& r : kKeyboardEmojiUnits)
        if (unit >= r.first && unit <= r.last)
            return true;
    return false;
}

// Length of UTF-8 text in UTF-16 units.
int32_t Utf16Length(const core::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* end = p + text.size();
    int32_t units = 0;
    while (p < end)
        units += NextKeyboardCodePoint(p, end) >= 0x10000 ? 2 : 1;
    return units;
}

// Static storage: the instance lives until the process ends.
std::optional<ShellKeyboard>& KeyboardInstance()
{
    static std::optional<ShellKeyboard> instance;
    return instance;
}
} // namespace

bool ContainsEmoji(const char* utf8)
{
    if (utf8 == nullptr)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + std::strlen(utf8);
    while (p < end)
    {
        const uint32_t a = NextKeyboardCodePoint(p, end);
        if (a >= 0x10000)
        {
            // A surrogate pair: the symbol and pictograph planes.
            if (a >= 0x1D000 && a <= 0x1F9FF)
                return true;
            continue;
        }
        // A keycap sequence: any character followed by the combining enclosing keycap.
        const unsigned char* q = p;
        if (q < end && NextKeyboardCodePoint(q, end) == 0x20E3)
            return true;
        if (IsKeyboardEmojiUnit(a))
            return true;
    }
    return false;
}

ShellKeyboard::ShellKeyboard() : m_InitialText(kMemString), m_Text(kMemString), m_Placeholder(kMemString) {}

void ShellKeyboard::SetKeyboardParams(const KeyboardParams& p)
{
    if (m_Active)
        Hide();
    m_InitialText = p.text != nullptr ? p.text : "";
    // No automatic capitals in URLs and e-mail addresses.
    m_Autocapitalization = (p.keyboardType == 3 || p.keyboardType == 7) ? 0 : 2;
    m_Multiline = p.multiline;
    m_KeyboardType = p.keyboardType;
    m_Text = m_InitialText;
    m_AutocorrectionType = p.autocorrectionType;
    m_Secure = p.secure;
    m_KeyboardAppearance = p.keyboardAppearance;
    m_Placeholder = (!m_Multiline && p.placeholder != nullptr) ? p.placeholder : "";
    ShouldHideInput(m_HideInputRequested);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void ShellKeyboard::Show()
{
    m_EditViewHidden = true;
    m_FirstResponder = true;
    // The keyboard "appears" at once: the input is placed (its area stays zero here) and the
    // hide-input request is applied, as when the platform reports the keyboard shown.
    UpdateInputHidden();
    m_Active = true;
}

void ShellKeyboard::Hide()
{
    m_FirstResponder = false;
    m_EditViewHidden = true;
    m_Done = true;
}

void ShellKeyboard::Cancel()
{
    m_Canceled = true;
    Hide();
}

void ShellKeyboard::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_FirstResponder;
    m_EditViewHidden = true;
}

bool ShellKeyboard::TypeText(const char* utf8)
{
    if (!m_FirstResponder || utf8 == nullptr)
        return false;
    if (ContainsEmoji(utf8))
        return false;
    if (!m_Multiline && std::strchr(utf8, '\n') != nullptr)
    {
        // Return on a single-line input ends it, as the text field's return does.
        const char* newline = std::strchr(utf8, '\n');
        m_Text.append(utf8, size_t(newline - utf8));
        Hide();
        return true;
    }
    m_Text.append(utf8, std::strlen(utf8));
    return true;
}

void ShellKeyboard::SetInputHiddenRequest(bool hidden)
{
    m_HideInputRequested = hidden;
    m_HideInputPending = true;
    if (m_Active)
        UpdateInputHidden();
}

void ShellKeyboard::SetText(const char* utf8)
{
    m_Text = utf8 != nullptr ? utf8 : "";
}

void ShellKeyboard::QuerySelection(int32_t* location, int32_t* length) const
{
    if (location != nullptr)
        *location = Utf16Length(m_Text);
    if (length != nullptr)
        *length = 0;
}

void ShellKeyboard::ShouldHideInput(bool hide)
{
    // Number, phone and name-phone pads always keep their input visible.
    const int32_t t = m_KeyboardType;
    m_InputHidden = hide && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

void ShellKeyboard::UpdateInputHidden()
{
    if (m_HideInputPending)
    {
        ShouldHideInput(m_HideInputRequested);
        m_HideInputPending = false;
    }
    m_ReturnKeyType = m_InputHidden ? 9 : 0;
    m_EditViewHidden = m_InputHidden;
}

ShellKeyboard* GetShellKeyboardIfExists()
{
    std::optional<ShellKeyboard>& instance = KeyboardInstance();
    return instance ? &*instance : nullptr;
}

ShellKeyboard& GetShellKeyboard()
{
    std::optional<ShellKeyboard>& instance = KeyboardInstance();
    if (!instance)
        instance.emplace();
    return *instance;
}

void DestroyShellKeyboard()
{
    KeyboardInstance().reset();
}

void TarvoKeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                         const char* placeholder)
{
    KeyboardParams p;
    p.text = text;
    p.placeholder = placeholder;
    // Engine types 0-7 are the platform's; anything else is the default keyboard.
    p.keyboardType = (type >= 0 && type <= 7) ? type : 0;
    p.autocorrectionType = autocorrection ? 0 : 1;
    p.keyboardAppearance = alert ? 1 : 0;
    p.multiline = multiline;
    p.secure = secure;
    GetShellKeyboard().SetKeyboardParams(p);
}

void TarvoKeyboardShow()
{
    if (ShellKeyboard* k = GetShellKeyboardIfExists())
        k->Show();
}

void TarvoKeyboardHide()
{
    if (ShellKeyboard* k = GetShellKeyboardIfExists())
        k->Hide();
}

void TarvoKeyboardSetText(const char* text)
{
    GetShellKeyboard().SetText(text);
}

core::string TarvoKeyboardGetText()
{
    return core::string(GetShellKeyboard().GetText(), kMemString);
}

bool TarvoKeyboardIsActive()
{
    const ShellKeyboard* k = GetShellKeyboardIfExists();
    return k != nullptr && k->IsActive();
}

bool TarvoKeyboardIsDone()
{
    const ShellKeyboard* k = GetShellKeyboardIfExists();
    return k != nullptr && k->IsDone();
}

bool TarvoKeyboardWasCanceled()
{
    const ShellKeyboard* k = GetShellKeyboardIfExists();
    return k != nullptr && k->WasCanceled();
}

void TarvoKeyboardSetInputHidden(bool hidden)
{
    GetShellKeyboard().SetInputHiddenRequest(hidden);
}

bool TarvoKeyboardExists()
{
    return GetShellKeyboardIfExists() != nullptr;
}

void TarvoKeyboardGetSelection(int32_t* location, int32_t* length)
{
    if (const ShellKeyboard* k = GetShellKeyboardIfExists())
    {
        k->QuerySelection(location, length);
        return;
    }
    if (location != nullptr)
        *location = 0;
    if (length != nullptr)
        *length = 0;
}

namespace
{
ShellKeyboard* ShownKeyboardForHost(const char* command)
{
    ShellKeyboard* k = GetShellKeyboardIfExists();
    if (k == nullptr || !k->IsShown())
    {
        WarningFormat("Keyboard input '%s' ignored: no on-screen keyboard is shown.", command);
        return nullptr;
    }
    return k;
}
} // namespace

bool TarvoKeyboardHostText(const char* utf8)
{
    ShellKeyboard* k = ShownKeyboardForHost("text");
    return k != nullptr && k->TypeText(utf8);
}

bool TarvoKeyboardHostDone()
{
    ShellKeyboard* k = ShownKeyboardForHost("done");
    if (k == nullptr)
        return false;
    k->Hide();
    return true;
}

bool TarvoKeyboardHostCancel()
{
    ShellKeyboard* k = ShownKeyboardForHost("cancel");
    if (k == nullptr)
        return false;
    k->Cancel();
    return true;
}
