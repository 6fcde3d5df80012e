#pragma once
// Replaces the process's command line for one scope (the program name "tests" comes first) and
// puts the previous one back.
#include "Runtime/Core/Utilities/CommandLine.h"

#include <string>
#include <vector>

class ScopedCommandLine
{
  public:
    explicit ScopedCommandLine(std::vector<std::string> arguments) : m_Strings(std::move(arguments))
    {
        m_PreviousCount = GetCommandLineArgumentCount();
        m_Previous = GetCommandLineArguments();
        m_Strings.insert(m_Strings.begin(), "tests");
        for (const std::string& s : m_Strings)
            m_Pointers.push_back(s.c_str());
        SetupCommandLine(static_cast<int>(m_Pointers.size()), m_Pointers.data());
    }
    ~ScopedCommandLine() { SetupCommandLine(m_PreviousCount, m_Previous); }
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

  private:
    std::vector<std::string> m_Strings;
    std::vector<const char*> m_Pointers;
    int m_PreviousCount;
    const char* const* m_Previous;
};
