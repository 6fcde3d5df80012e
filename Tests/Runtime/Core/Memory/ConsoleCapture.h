/*
 * Installs a static console hook for the lifetime of an object, appends each formatted message to
 * one function-local string and offers searches on it. The string is shared by all objects of the
 * class, so a second capture erases what the first has gathered, and nested captures must end in
 * reverse order to restore the right hook.
 */
#pragma once
// Collects everything the log prints while it is alive (through the console hook), so tests can
// check the messages of the memory and threading code.
#include "Runtime/Core/Logging/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

class ConsoleCapture
{
  public:
    ConsoleCapture() : m_Previous(GetConsoleHook())
    {
        Text().clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }

    const std::string& Get() const { return Text(); }
    bool Contains(const char* text) const { return Text().find(text) != std::string::npos; }
    size_t Count(const char* text) const
    {
        size_t count = 0;
        // Steps on by one character, so overlapping matches count too: "aa" is found twice in
        // "aaa".
        for (size_t at = Text().find(text); at != std::string::npos; at = Text().find(text, at + 1))
            ++count;
        return count;
    }

  private:
    // The hook is a static method without an object, so the text has to live where such a method
    // can reach it.
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Hook(int, const char* format, va_list args)
    {
        // vsnprintf cuts longer messages to 8191 characters and the terminating null.
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return 0;
    }

    ConsoleHook m_Previous;
};

// Checks inside a forked child (EXPECT_EXIT): report and leave with a failure code.
#define CHILD_CHECK(condition)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #condition);                              \
            fflush(stderr);                                                                                            \
            _exit(1);                                                                                                  \
        }                                                                                                              \
    } while (0)
