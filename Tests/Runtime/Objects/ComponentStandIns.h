#pragma once
// Stand-ins for engine component classes that are registered without an implementation yet
// (Camera, Rigidbody, Canvas, ...): a fixture installs a factory on their records that makes a
// behaviour reporting the stand-in's class, and removes it again afterwards.
#include "Tests/Common/ObjectTestSupport.h"

#include <atomic>
#include <string>
#include <vector>

class StandInComponent : public Behaviour
{
  public:
    StandInComponent(MemLabel label, const TypeRecord* type) : Behaviour(label), m_Type(type) {}
    ~StandInComponent() override;
    const TypeRecord* GetTypeRecord() const override { return m_Type; }
    void ReleaseBeforeDestroy() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    std::string tag;
    // Instance ID of the game object at the time the component was torn down was still live.
    bool gameObjectAliveAtTearDown = false;

  private:
    const TypeRecord* m_Type;
};

// Tags of torn-down stand-ins, in order (main thread).
std::vector<std::string>& StandInTearDownLog();
// Destructors that ran on a thread other than the test's.
std::atomic<int>& StandInsDestroyedOffMainThread();
std::atomic<int>& StandInsDestroyed();

// Installs (and on destruction removes) the stand-in factories.
class ScopedComponentStandIns
{
  public:
    ScopedComponentStandIns();
    ~ScopedComponentStandIns();
};
