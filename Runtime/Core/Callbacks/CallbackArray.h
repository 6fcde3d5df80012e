#pragma once
// Fixed-capacity list of plain function callbacks, called in registration order. Entries are
// inline, so registering, unregistering and invoking never allocate.
#include <cstdint>

void ReportCallbackArrayFull();

template <typename... Args> class CallbackArray
{
  public:
    typedef void (*Function)(Args...);
    typedef void (*FunctionUserData)(const void* userData, Args...);
    enum
    {
        kMaxCallback = 64
    };

    struct Entry
    {
        void (*function)();
        const void* userData;
        bool takesUserData;
    };

    CallbackArray() : m_Entries(), m_Count(0) {}

    // A non-null plain function is stored without passing the user data; otherwise the user-data
    // function is stored and called with the user data first. Duplicates are allowed.
    bool Register(Function function, FunctionUserData functionUserData = nullptr, const void* userData = nullptr)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& e = m_Entries[m_Count];
        if (function != nullptr)
        {
            e.function = reinterpret_cast<void (*)()>(function);
            e.takesUserData = false;
        }
        else
        {
            e.function = reinterpret_cast<void (*)()>(functionUserData);
            e.takesUserData = true;
        }
        e.userData = userData;
        ++m_Count;
        return true;
    }
    bool Register(FunctionUserData functionUserData, const void* userData)
    {
        return Register(nullptr, functionUserData, userData);
    }

    // Removes the first entry with this function and user data; later entries move down.
    void Unregister(Function function, const void* userData = nullptr)
    {
        UnregisterRaw(reinterpret_cast<void (*)()>(function), userData);
    }
    void Unregister(FunctionUserData function, const void* userData)
    {
        UnregisterRaw(reinterpret_cast<void (*)()>(function), userData);
    }

    bool IsRegistered(Function function, const void* userData = nullptr) const
    {
        return Find(reinterpret_cast<void (*)()>(function), userData) >= 0;
    }
    bool IsRegistered(FunctionUserData function, const void* userData) const
    {
        return Find(reinterpret_cast<void (*)()>(function), userData) >= 0;
    }

    // Entries registered during the walk are called in the same walk.
    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry e = m_Entries[i];
            if (e.takesUserData)
                reinterpret_cast<FunctionUserData>(e.function)(e.userData, args...);
            else
                reinterpret_cast<Function>(e.function)(args...);
        }
    }

    uint32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t i) const { return m_Entries[i]; }
    void Clear() { m_Count = 0; }

  private:
    int Find(void (*function)(), const void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            if (m_Entries[i].function == function && m_Entries[i].userData == userData)
                return static_cast<int>(i);
        return -1;
    }
    void UnregisterRaw(void (*function)(), const void* userData)
    {
        const int found = Find(function, userData);
        if (found < 0)
            return;
        for (uint32_t i = static_cast<uint32_t>(found); i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
    }

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};
