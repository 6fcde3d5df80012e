#pragma once
// Installs a process-wide setting for one scope and puts the earlier value back when the scope
// ends, also when a failed assertion leaves the test early. The named helpers next to this file
// (ScopedPersistentManager, ObjectScopes.h, FileSystemScopes.h) are built on it.
template <typename T> class ScopedGlobal
{
  public:
    using Setter = void (*)(T);
    ScopedGlobal(Setter set, T value, T restore) : m_Set(set), m_Restore(restore) { m_Set(value); }
    ~ScopedGlobal() { m_Set(m_Restore); }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

  private:
    Setter m_Set;
    T m_Restore;
};
