#pragma once
// Stands another platform's code in for the player's own (8) for a scope, so the branches the game
// takes on devices and desktops are tested here; the code may change inside the scope. Make it
// after the test world: the world's registration of the natives would put the player's back.
#include "Managed/TarvoEngine/Application.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cstdint>

namespace GameTest
{
class ScopedPlatform
{
  public:
    explicit ScopedPlatform(int32_t platform)
        : m_Previous(Value()), m_Call(TarvoEngine::icall::Application_get_platform, &Current)
    {
        Value() = platform;
    }
    ~ScopedPlatform() { Value() = m_Previous; }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    void Set(int32_t platform) { Value() = platform; }

  private:
    static int32_t& Value()
    {
        static int32_t value = 8;
        return value;
    }
    static int32_t Current() { return Value(); }

    int32_t m_Previous;
    ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_platform)> m_Call;
};
} // namespace GameTest
