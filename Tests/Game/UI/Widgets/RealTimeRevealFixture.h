#pragma once

// The widget fixture of the real-time reveals: the application playing, real time from a start of
// the test's choosing (advanced through ScopedRealTime::Now()), and objects with an Animation of one
// legacy clip, the clips destroyed after the widgets.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Runtime/Animation/Animation.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedRealTime.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <optional>
#include <vector>

namespace GameTest
{
class RealTimeRevealFixture : public WidgetFixture
{
  protected:
    explicit RealTimeRevealFixture(float startTime) : m_StartTime(startTime) {}
    void SetUp() override
    {
        WidgetFixture::SetUp();
        m_Playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &Playing);
        m_RealTime.emplace(m_StartTime);
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_RealTime.reset();
        m_Playing.reset();
    }
    // An Animation on `go` holding one legacy clip of 1 s named `clipName`, as its default clip.
    void AddAnimationOfOneClip(const qv::Ref<TarvoEngine::GameObject>& go, const char* clipName)
    {
        m_Clips.push_back(MakeLegacyClip(clipName, 1.0f));
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(m_Clips.back()));
        native->SetClips(used);
        native->SetClip(PPtr<::AnimationClip>(m_Clips.back()));
    }

  private:
    static bool Playing() { return true; }

    float m_StartTime;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> m_Playing;
    std::optional<ScopedRealTime> m_RealTime;
    std::vector<::AnimationClip*> m_Clips;
};
} // namespace GameTest
