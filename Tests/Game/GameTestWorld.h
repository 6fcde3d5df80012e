#pragma once
// One scripting world for the game suites: the class library, the engine's assembly with every
// internal call, the game's assembly and the test assembly (test nodes, events and graphs). The
// fixture makes scene objects through the managed API, destroys them afterwards, forgets the
// master object and records what the managed log writes.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Runtime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace GameTest
{
// Registers the test classes (and the test graphs) into "GameTest.dll".
void EnsureGameWorld();

// A managed log line: "<type> <text>" (type: 0 error, 2 warning, 3 log).
std::vector<std::string>& LogLines();
// The warnings among them.
std::vector<std::string> WarningLines();
// The context object's instance ID of each log line (0 without one), in the same order.
std::vector<int32_t>& LogContextIds();

class GameFixture : public ::testing::Test
{
  public:
    // The framework makes and deletes every fixture: in memory the collector scans (and never
    // frees), so a managed object that only a fixture member holds lives as long as the test.
    static void* operator new(size_t size)
    {
        qv::Start();
        return qv::Heap::AllocRoot(size);
    }
    static void operator delete(void* block) { qv::Heap::FreeRoot(block); }

  protected:
    void SetUp() override;
    void TearDown() override;
    // A scene object (destroyed after the test).
    qv::Ref<TarvoEngine::GameObject> Make(const char* name);
    template <class T> qv::Ref<T> Add(qv::Ref<TarvoEngine::GameObject> go) { return go->AddComponent<T>(); }
    static qv::Ref<System::String> Text(const char* s) { return System::String::FromUtf8(s); }
    // Assertion reports and the developer menu as they were before the test (a woken level loader
    // switches both off).
    static void RestoreStartupSwitches();

  private:
    std::vector<int32_t> m_Made; // instance IDs of what the test made
};
} // namespace GameTest
