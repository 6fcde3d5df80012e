#pragma once
// Legacy animation for the game suites: clips of a given length (one position curve, played once),
// scene objects whose Animation holds them, target arrays, and frames of explicit global time.
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <vector>

namespace GameTest
{
using Game::AnimationTargets;
using TarvoEngine::AnimationState;

constexpr double kAnimationFrameStep = 0.1; // seconds a frame

// A legacy clip of `length` seconds played once (one position curve); the caller destroys it.
inline ::AnimationClip* MakeLegacyClip(const char* name, float length)
{
    auto* clip = static_cast<::AnimationClip*>(
        Object::Produce(::TypeOf<::AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->m_Legacy = true;
    clip->m_WrapMode = kWrapOnce;
    Vector3Curve c;
    c.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    c.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
    clip->m_PositionCurves.push_back(c);
    clip->OnAfterLoad(0);
    return clip;
}

class AnimationFixture : public GameFixture
{
  protected:
    void TearDown() override
    {
        GameFixture::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    // A legacy clip of `length` seconds played once (one position curve).
    ::AnimationClip* Clip(const char* name, float length)
    {
        clips.push_back(MakeLegacyClip(name, length));
        return clips.back();
    }
    // A scene object whose Animation holds the clips.
    qv::Ref<TarvoEngine::GameObject> Animated(const char* name, std::initializer_list<::AnimationClip*> list)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        for (::AnimationClip* c : list)
            used.push_back(PPtr<::AnimationClip>(c));
        native->SetClips(used);
        animations.push_back(native);
        return go;
    }
    static qv::Ref<AnimationState> State(qv::Ref<TarvoEngine::GameObject> go, const char* name)
    {
        return go->GetComponent<TarvoEngine::Animation>()->get_Item(Text(name));
    }
    static bool IsPlaying(qv::Ref<TarvoEngine::GameObject> go, const char* name)
    {
        return go->GetComponent<TarvoEngine::Animation>()->IsPlaying(Text(name));
    }
    static qv::Ref<AnimationTargets> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<AnimationTargets> a = AnimationTargets::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // One frame of animation time on every animated object.
    void Frame()
    {
        now += kAnimationFrameStep;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
    }
    static size_t Heard(const char* name) { return size_t(std::count(Calls().begin(), Calls().end(), name)); }

    std::vector<::AnimationClip*> clips;
    std::vector<::Animation*> animations;
    double now = 0.0;
};
} // namespace GameTest
