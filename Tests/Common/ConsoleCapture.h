#pragma once
// Takes over the engine console for one scope. ConsoleCapture collects what the log and
// PrintToConsole print (from any thread) instead of letting it reach stdout; StdoutCapture takes
// the process's stdout itself, for the few tests about what reaches it. Both end with their scope,
// so a failed assertion never leaves the console redirected for the next test.
#include "Runtime/Core/Logging/Log.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <string_view>

class ConsoleCapture
{
  public:
    ConsoleCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        m_PreviousCapture = Active();
        m_PreviousHook = GetConsoleHook();
        Active() = this;
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        SetConsoleHook(m_PreviousHook);
        Active() = m_PreviousCapture;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed so far.
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_Text;
    }
    bool Contains(std::string_view needle) const { return Text().find(needle) != std::string::npos; }
    // Non-overlapping occurrences.
    size_t Count(std::string_view needle) const
    {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++count;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        m_Text.clear();
    }

  private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static ConsoleCapture*& Active()
    {
        static ConsoleCapture* active = nullptr;
        return active;
    }
    static int Hook(int, const char* format, va_list args)
    {
        // Appending may allocate, and an allocation may report: such a nested report goes to stdout.
        static thread_local bool inside = false;
        if (inside)
            return 1;
        inside = true;
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (Active() != nullptr)
                Active()->m_Text += buffer;
        }
        inside = false;
        return 0;
    }

    ConsoleHook m_PreviousHook = nullptr;
    ConsoleCapture* m_PreviousCapture = nullptr;
    std::string m_Text;
};

// The process's stdout (file descriptor 1) from construction until Text() or the end of the scope.
class StdoutCapture
{
  public:
    StdoutCapture()
    {
        fflush(stdout);
        ::testing::internal::CaptureStdout();
    }
    ~StdoutCapture() { Text(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture on the first call; later calls answer the same text.
    const std::string& Text()
    {
        if (!m_Done)
        {
            m_Done = true;
            fflush(stdout);
            m_Text = ::testing::internal::GetCapturedStdout();
        }
        return m_Text;
    }

  private:
    bool m_Done = false;
    std::string m_Text;
};

// Installs a console hook of the test's own for one scope.
class ScopedConsoleHook
{
  public:
    explicit ScopedConsoleHook(ConsoleHook hook) : m_Previous(GetConsoleHook()) { SetConsoleHook(hook); }
    ~ScopedConsoleHook() { SetConsoleHook(m_Previous); }
    ScopedConsoleHook(const ScopedConsoleHook&) = delete;
    ScopedConsoleHook& operator=(const ScopedConsoleHook&) = delete;

  private:
    ConsoleHook m_Previous;
};
