#pragma once
// Installs a process-wide setting for one scope and puts the earlier value back when the scope
// ends, also when a failed assertion leaves the test early. The setter may take the value or a
// const reference and may answer anything (an answered previous value is ignored). The named
// helpers next to this file (ScopedPersistentManager, ObjectScopes.h, FileSystemScopes.h) are built
// on it; tools/lint-scoped-globals.py (CTest lint_scoped_globals) refuses bare set/restore pairs.
#include <functional>
#include <utility>

template <typename T> class ScopedGlobal
{
  public:
    template <typename Setter>
    ScopedGlobal(Setter set, T value, T restore) : m_Set([set](const T& v) { set(v); }), m_Restore(std::move(restore))
    {
        m_Set(value);
    }
    ~ScopedGlobal() { m_Set(m_Restore); }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

  private:
    std::function<void(const T&)> m_Set;
    T m_Restore;
};
