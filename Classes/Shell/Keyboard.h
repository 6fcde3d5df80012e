#pragma once
// The on-screen keyboard of the shell. On Linux there is no system keyboard: the host's text input
// (the control channel or a replay file) types into the input, and its done and cancel commands
// end it, driving the same states scripts poll every frame (active, done, cancelled, text,
// selection). Configuration happens at once; the keyboard is shown at the next repaint. The
// keyboard's area on screen stays zero. Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// A request as the platform keyboard takes it (engine values already mapped).
struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int32_t keyboardType = 0;       // 0-7: default, ASCII, numbers and punctuation, URL, number pad,
                                    // phone pad, name phone pad, e-mail address
    int32_t autocorrectionType = 0; // 0 default, 1 no
    int32_t keyboardAppearance = 0; // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
};

class ShellKeyboard
{
  public:
    ShellKeyboard();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    // Ends the input as done (also how Done and Return end it).
    void Hide();
    void Cancel();
    // The system took the keyboard away (not while rotating).
    void SystemHideKeyboard();
    void StartReorientation()
    {
        if (m_Active)
            m_Rotating = true;
    }
    void FinishReorientation() { m_Rotating = false; }

    // The host types: the text goes in at the end of the input unless it holds an emoji (refused,
    // as the platform's edit check does). False when refused or no input is shown.
    bool TypeText(const char* utf8);

    // Hide-input request: applied now when active, else at the next request.
    void SetInputHiddenRequest(bool hidden);

    // The initial text after a cancel, else the input's text.
    const core::string& GetText() const { return m_Canceled ? m_InitialText : m_Text; }
    void SetText(const char* utf8);
    // Location and length in UTF-16 units (the caret sits at the end of the text).
    void QuerySelection(int32_t* location, int32_t* length) const;

    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool WasCanceled() const { return m_Canceled; }
    bool IsShown() const { return m_FirstResponder; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsMultiline() const { return m_Multiline; }
    int32_t GetKeyboardType() const { return m_KeyboardType; }
    // Text-input traits of the input in use.
    int32_t GetAutocapitalization() const { return m_Autocapitalization; } // 0 none, 2 sentences
    int32_t GetAutocorrectionType() const { return m_AutocorrectionType; }
    int32_t GetKeyboardAppearance() const { return m_KeyboardAppearance; }
    bool IsSecure() const { return m_Secure; }
    int32_t GetReturnKeyType() const { return m_ReturnKeyType; } // 0 default, 9 done
    bool IsEditViewHidden() const { return m_EditViewHidden; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }

  private:
    void ShouldHideInput(bool hide);
    void UpdateInputHidden();

    core::string m_InitialText;
    core::string m_Text;
    core::string m_Placeholder;
    int32_t m_KeyboardType = 0;
    int32_t m_Autocapitalization = 0;
    int32_t m_AutocorrectionType = 0;
    int32_t m_KeyboardAppearance = 0;
    int32_t m_ReturnKeyType = 0;
    bool m_Secure = false;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    bool m_FirstResponder = false;
    bool m_EditViewHidden = true;
    bool m_HideInputRequested = false;
    bool m_HideInputPending = false;
};

// Whether the text holds an emoji the platform's edit check refuses (UTF-8 in).
bool ContainsEmoji(const char* utf8);

// The keyboard instance: null until the first request creates it.
ShellKeyboard* GetShellKeyboardIfExists();
ShellKeyboard& GetShellKeyboard();
// Tests: drops the instance (the next request creates a new one).
void DestroyShellKeyboard();

// Engine-side entry points (the engine's touch-screen keyboard object calls these).
void TarvoKeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                         const char* placeholder);
void TarvoKeyboardShow();
void TarvoKeyboardHide();
void TarvoKeyboardSetText(const char* text);
core::string TarvoKeyboardGetText();
bool TarvoKeyboardIsActive();
bool TarvoKeyboardIsDone();
bool TarvoKeyboardWasCanceled();
void TarvoKeyboardSetInputHidden(bool hidden);
bool TarvoKeyboardExists();
void TarvoKeyboardGetSelection(int32_t* location, int32_t* length);

// Host entry points (control channel, replay file): typed text, Done, Cancel. Each answers false
// (after a log line) when no keyboard is shown.
bool TarvoKeyboardHostText(const char* utf8);
bool TarvoKeyboardHostDone();
bool TarvoKeyboardHostCancel();
