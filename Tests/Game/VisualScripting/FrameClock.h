#pragma once
// A time manager on a clock the test moves: each Step(seconds) is one frame of that delta time, so
// the managed Time.deltaTime answers it.
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace GameTest
{
class FrameClock
{
  public:
    FrameClock()
    {
        s_Now = 100.0;
        m_Time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->SetPlatformClock(&Now);
        m_Time->SetMaximumDeltaTime(10.0f);
        m_Time->ResetTime(true);
        m_Previous = GetManagerByIndexUnchecked(kTimeManager);
        SetManagerByIndex(kTimeManager, m_Time);
        Step(0.0);
        Step(0.0);
    }
    ~FrameClock()
    {
        SetManagerByIndex(kTimeManager, m_Previous);
        DestroySingleObject(m_Time);
    }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    void Step(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
    }

  private:
    static double Now() { return s_Now; }
    static inline double s_Now = 0.0;
    TimeManager* m_Time = nullptr;
    Object* m_Previous = nullptr;
};
} // namespace GameTest
