#pragma once
// Base record of the platform's web request.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

class WWW
{
  public:
    WWW(intptr_t a, intptr_t b, intptr_t c, intptr_t d) : m_Values{a, b, c, d} {}
    virtual ~WWW() = default;

    // Replaces the first text field with a copy of the given string.
    virtual void SetText(const core::string& text) { m_Text = text; }
    virtual int32_t GetState() const { return m_State; }
    virtual void* GetUserPointer() const { return m_UserPointer; }
    virtual void SetUserPointer(void* p) { m_UserPointer = p; }

    const core::string& GetText() const { return m_Text; }
    intptr_t GetConstructionValue(int i) const { return m_Values[i]; }
    Mutex& GetMutex() { return m_Mutex; }
    bool GetFlag() const { return m_Flag; }

  protected:
    core::string m_Text;
    Mutex m_Mutex;
    intptr_t m_Values[4];
    int32_t m_State = 2;
    core::string m_SecondText;
    bool m_Flag = true;
    void* m_UserPointer = nullptr;
};
