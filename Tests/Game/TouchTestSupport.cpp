#include "Tests/Game/TouchTestSupport.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameTest::TouchProbe, "GameTest", "TouchProbe")
{
    t.Method<&TouchProbe::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&TouchProbe::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&TouchProbe::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace GameTest
{
namespace
{
using namespace TarvoEngine::icall;
float DeltaTime()
{
    return TouchDevice::Get().deltaTime;
}
int32_t FrameCount()
{
    return TouchDevice::Get().frame;
}
int32_t Width()
{
    return static_cast<int32_t>(TouchFixture::kWidth);
}
int32_t Height()
{
    return static_cast<int32_t>(TouchFixture::kHeight);
}
TarvoEngine::DeviceOrientation Orientation()
{
    return static_cast<TarvoEngine::DeviceOrientation>(TouchDevice::Get().orientation);
}
int32_t TouchCount()
{
    return static_cast<int32_t>(TouchDevice::Get().touches.size());
}
void GetTouch(int32_t index, TarvoEngine::Touch& out)
{
    // at() throws for an index outside the touches; a negative one becomes a huge size_t and is
    // caught too.
    out = TouchDevice::Get().touches.at(static_cast<size_t>(index));
}
void Acceleration(TarvoEngine::Vector3& out)
{
    out = TouchDevice::Get().acceleration;
}
} // namespace

// Defined here because its initialisers need the functions local to this file; the header only
// declares it and holds a pointer.
struct TouchFixture::Scopes
{
    ScopedInternalCall<decltype(Time_get_deltaTime)> delta{Time_get_deltaTime, &DeltaTime};
    // The same function as above: there is no time scale, so both give the dt passed to Frame.
    ScopedInternalCall<decltype(Time_get_unscaledDeltaTime)> unscaled{Time_get_unscaledDeltaTime, &DeltaTime};
    ScopedInternalCall<decltype(Time_get_frameCount)> frame{Time_get_frameCount, &FrameCount};
    ScopedInternalCall<decltype(Screen_get_width)> width{Screen_get_width, &Width};
    ScopedInternalCall<decltype(Screen_get_height)> height{Screen_get_height, &Height};
    ScopedInternalCall<decltype(Input_get_deviceOrientation)> orientation{Input_get_deviceOrientation, &Orientation};
    ScopedInternalCall<decltype(Input_get_touchCount)> count{Input_get_touchCount, &TouchCount};
    ScopedInternalCall<decltype(Input_INTERNAL_CALL_GetTouch)> touch{Input_INTERNAL_CALL_GetTouch, &GetTouch};
    ScopedInternalCall<decltype(Input_INTERNAL_get_acceleration)> acceleration{Input_INTERNAL_get_acceleration,
                                                                               &Acceleration};
};

void TouchFixture::SetUp()
{
    GameFixture::SetUp();
    // The device is static and outlives a test; without this its touches and frame count would
    // carry over.
    TouchDevice::Get() = TouchDevice{};
    // After the world is made: its registration would put the natives back.
    m_Scopes = new Scopes();
}

void TouchFixture::TearDown()
{
    delete m_Scopes;
    m_Scopes = nullptr;
    GameFixture::TearDown();
}
} // namespace GameTest
