#pragma once
// Scoped set-ups of the shell's process-wide records for the shell tests: each puts back what it
// found, also when a failed assertion leaves the test early.
#include "Classes/Shell/ScreenManagerShell.h"

// The screen record, with a given screen size in pixels (orientation 1 or 3 by shape).
class ScopedShellScreen
{
  public:
    ScopedShellScreen(int32_t width, int32_t height) : m_Saved(GetShellScreen())
    {
        GetShellScreen() = ShellScreen();
        GetShellScreen().SetScreenSizeAndOrientation(width, height, width > height ? 3 : 1);
    }
    ScopedShellScreen() : m_Saved(GetShellScreen()) { GetShellScreen() = ShellScreen(); }
    ~ScopedShellScreen() { GetShellScreen() = m_Saved; }
    ScopedShellScreen(const ScopedShellScreen&) = delete;
    ScopedShellScreen& operator=(const ScopedShellScreen&) = delete;

  private:
    ShellScreen m_Saved;
};
