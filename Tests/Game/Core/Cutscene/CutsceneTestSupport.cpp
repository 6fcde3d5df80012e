/*
 * Gives the cutscene tests a clock they can set, a probe that records calls, and builders for
 * tracks, cues and cutscenes. SetUp replaces three engine calls with functions that read the
 * fixture's static fields, so a test moves time by changing s_Now and then sending Update. Tracks
 * and cues reach the probe by method name, and each probe method appends its call as text to the
 * shared s_Calls, which SetUp clears.
 */
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameTest::CutsceneProbe, "GameTest", "CutsceneProbe")
{
    t.Method<&CutsceneProbe::SetValue>("SetValue");
    // The casts pick one overload each, since &Hit alone is ambiguous. The order matters: a method
    // index of 0 means the int version and 1 the string version.
    t.Method<static_cast<void (CutsceneProbe::*)(int32_t)>(&CutsceneProbe::Hit)>("Hit");
    t.Method<static_cast<void (CutsceneProbe::*)(qv::Ref<System::String>)>(&CutsceneProbe::Hit)>("Hit");
    t.Method<&CutsceneProbe::Fail>("Fail");
}

namespace GameTest
{
void CutsceneProbe::SetValue(float value)
{
    // std::to_string writes six decimals, so a value of 0.5 is recorded as "SetValue(0.500000)".
    s_Calls.push_back("SetValue(" + std::to_string(value) + ")");
}
void CutsceneProbe::Hit(int32_t n)
{
    s_Calls.push_back("Hit(" + std::to_string(n) + ")");
}
void CutsceneProbe::Hit(qv::Ref<System::String> text)
{
    // A null string is recorded as "Hit(null)", the same text as a string that reads "null".
    s_Calls.push_back("Hit(" + (text.IsNull() ? std::string("null") : text->ToUtf8()) + ")");
}
void CutsceneProbe::Fail()
{
    // Recorded before the throw, so a test can see that the call took place although it failed.
    s_Calls.push_back("Fail()");
    qv::ThrowInvalidOperation("the probe fails");
}

namespace
{
float Now()
{
    return CutsceneFixture::s_Now;
}
float Delta()
{
    return CutsceneFixture::s_DeltaTime;
}
bool Playing()
{
    return CutsceneFixture::s_Playing;
}
} // namespace

struct CutsceneFixture::Scopes
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)> now{
        TarvoEngine::icall::Time_get_timeSinceLevelLoad, &Now};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{TarvoEngine::icall::Time_get_deltaTime,
                                                                               &Delta};
    ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)> playing{
        TarvoEngine::icall::Application_get_isPlaying, &Playing};
};

CutsceneFixture::CutsceneFixture() = default;
// Defined here, where Scopes is complete, because deleting it through the unique_ptr needs the
// full type.
CutsceneFixture::~CutsceneFixture() = default;

void CutsceneFixture::SetUp()
{
    GameFixture::SetUp();
    m_Scopes = std::make_unique<Scopes>();
    s_Now = 0.0f;
    s_DeltaTime = 1.0f / 60.0f;
    s_Playing = true;
    CutsceneProbe::s_Calls.clear();
}

// A straight line between two keys: both tangents equal the slope, so the curve doesn't bend.
// Line(0, 2, 4) has a slope of 0.5 and gives 0.5 at time 1. The length is a divisor and must not
// be zero.
qv::Ref<TarvoEngine::AnimationCurve> CutsceneFixture::Line(float from, float to, float length)
{
    auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    const float slope = (to - from) / length;
    keys->Data()[0] = TarvoEngine::Keyframe{0.0f, from, slope, slope};
    keys->Data()[1] = TarvoEngine::Keyframe{length, to, slope, slope};
    return qv::New<TarvoEngine::AnimationCurve>(keys);
}

qv::Ref<Game::CutsceneTrack> CutsceneFixture::Track(qv::Ref<TarvoEngine::GameObject> target, float start,
                                                    float duration)
{
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = target;
    track->start = start;
    track->duration = duration;
    track->memberName = Text("SetValue");
    // The slope is 1, so the curve's value equals the time at which it is sampled, and a recorded
    // SetValue shows that time. The duration must be above zero.
    track->curve = Line(0.0f, duration, duration);
    return track;
}

qv::Ref<Game::CutsceneCue> CutsceneFixture::Cue(qv::Ref<TarvoEngine::GameObject> owner,
                                                qv::Ref<System::Object> receiver, float time, const char* method,
                                                int32_t argument)
{
    qv::Ref<Game::CutsceneCue> cue = qv::New<Game::CutsceneCue>();
    cue->name = Text((std::string(method) + "@" + std::to_string(argument)).c_str());
    cue->owner = owner;
    cue->receiver = qv::As<TarvoEngine::Object>(receiver);
    cue->time = time;
    cue->methodName = Text(method);
    // Only "Hit" gets an argument, typed as int to suit its first overload. For other methods the
    // number shows up only in the cue's name, such as "Fail@0".
    if (std::string(method) == "Hit")
    {
        qv::Ref<Game::CutsceneValue> value = qv::New<Game::CutsceneValue>();
        value->SetValue(qv::BoxOf(argument), qv::GetTypeObject(qv::TypeOf<int32_t>()));
        cue->arguments = Game::CutsceneValueArray::New(1);
        cue->arguments->Data()[0] = value;
    }
    return cue;
}

qv::Ref<Game::Cutscene> CutsceneFixture::MakeCutscene(std::initializer_list<qv::Ref<Game::CutsceneTrack>> tracks)
{
    qv::Ref<Game::Cutscene> cutscene = Add<Game::Cutscene>(Make("cutscene"));
    cutscene->tracks = Game::CutsceneTrackArray::New(int32_t(tracks.size()));
    int32_t i = 0;
    for (const qv::Ref<Game::CutsceneTrack>& t : tracks)
        cutscene->tracks->Data()[i++] = t;
    return cutscene;
}

void CutsceneFixture::Send(qv::Ref<System::Object> component, const char* message)
{
    // Looks up a method without parameters by name, as an engine message would. The assertions
    // leave only this function when they fail; the caller carries on.
    const qv::MethodInfo* m = qv::FindMethod(component->GetClass(), message, 0);
    ASSERT_NE(m, nullptr) << message;
    System::Exception* raised = nullptr;
    qv::Invoke(m, component.get(), nullptr, &raised);
    ASSERT_EQ(raised, nullptr) << message << " raised";
}

// Moves the clock before each Update and returns the number of frames sent: 0 if the cutscene
// wasn't playing, and the limit if it never stopped, so a test should pass a limit above the count
// it expects.
int32_t CutsceneFixture::RunUntilStopped(qv::Ref<Game::Cutscene> cutscene, int32_t limit)
{
    int32_t frames = 0;
    while (cutscene->IsPlaying() && frames < limit)
    {
        s_Now += s_DeltaTime;
        Send(cutscene, "Update");
        ++frames;
    }
    return frames;
}

int32_t CutsceneFixture::LogsWith(const std::string& text)
{
    int32_t n = 0;
    // Each matching line adds one, however often it contains the text and whatever its prefix.
    for (const std::string& line : LogLines())
        n += line.find(text) != std::string::npos;
    return n;
}
} // namespace GameTest
