// Script filters: the read callback hands the block to the script and copies its result back, on
// the mixer thread. The managed side is a stand-in installed through the scripting hooks: each
// "script" is a test behaviour whose mode says what its OnAudioFilterRead does.
#include "AudioSourceTestSupport.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Core/Logging/Log.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

enum class ScriptMode
{
    Double,    // every sample times two
    Throw,     // the call throws: nothing comes back
    Fill,      // writes 0.25 everywhere (a generator)
    Untouched, // returns without writing
};

// The scripts of the test behaviours and their managed arrays, shared with the mixer thread.
struct FakeScripting
{
    std::mutex lock;
    std::map<Component*, std::unique_ptr<AudioCustomFilter>> filters;
    std::map<Component*, ScriptMode> modes;
    std::map<uintptr_t, std::unique_ptr<std::vector<float>>> arrays;
    std::atomic<int> calls{0};
    std::atomic<int> attaches{0};
};
FakeScripting* g_Scripting = nullptr;

FMOD::DSP* FakeFilterDSP(Component& component, bool create)
{
    if (!component.IsDerivedFrom<ScriptedComponent>())
        return nullptr;
    if (!create)
    {
        auto found = g_Scripting->filters.find(&component);
        return found != g_Scripting->filters.end() && found->second ? found->second->GetDSP() : nullptr;
    }
    std::unique_ptr<AudioCustomFilter>& filter = g_Scripting->filters[&component];
    if (filter == nullptr && create && component.IsActive())
        filter = std::make_unique<AudioCustomFilter>(static_cast<Behaviour&>(component));
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

void FakeForEachOwner(void (*visit)(Component&, void*), void* context)
{
    for (auto& entry : g_Scripting->filters)
        visit(*entry.first, context);
}

uintptr_t FakeNewArray(uint32_t length)
{
    std::lock_guard<std::mutex> guard(g_Scripting->lock);
    auto array = std::make_unique<std::vector<float>>(length);
    const uintptr_t handle = reinterpret_cast<uintptr_t>(array.get());
    g_Scripting->arrays[handle] = std::move(array);
    return handle;
}

void FakeFreeArray(uintptr_t handle)
{
    std::lock_guard<std::mutex> guard(g_Scripting->lock);
    g_Scripting->arrays.erase(handle);
}

float* FakeArrayData(uintptr_t handle, uint32_t* length)
{
    std::vector<float>* array = reinterpret_cast<std::vector<float>*>(handle);
    *length = static_cast<uint32_t>(array->size());
    return array->data();
}

bool FakeFilterRead(Behaviour& behaviour, uintptr_t handle, int)
{
    ++g_Scripting->calls;
    std::vector<float>& data = *reinterpret_cast<std::vector<float>*>(handle);
    ScriptMode mode;
    {
        std::lock_guard<std::mutex> guard(g_Scripting->lock);
        mode = g_Scripting->modes[&behaviour];
    }
    switch (mode)
    {
    case ScriptMode::Double:
        for (float& sample : data)
            sample *= 2.0f;
        return true;
    case ScriptMode::Throw:
        // What the invocation does with a managed exception: log it, report the failure.
        for (float& sample : data)
            sample = 100.0f;
        ErrorString("NullReferenceException: thrown by OnAudioFilterRead");
        return false;
    case ScriptMode::Fill:
        for (float& sample : data)
            sample = 0.25f;
        return true;
    case ScriptMode::Untouched:
        return true;
    }
    return false;
}

void FakeAttach()
{
    ++g_Scripting->attaches;
}

AudioScriptHooks FakeHooks()
{
    AudioScriptHooks hooks;
    hooks.getComponentFilterDSP = &FakeFilterDSP;
    hooks.forEachScriptFilterOwner = &FakeForEachOwner;
    hooks.newFloatArray = &FakeNewArray;
    hooks.freeFloatArray = &FakeFreeArray;
    hooks.floatArrayData = &FakeArrayData;
    hooks.invokeFilterRead = &FakeFilterRead;
    hooks.attachCurrentThread = &FakeAttach;
    return hooks;
}
} // namespace

class AudioFilterTest : public AudioSourceTest
{
  protected:
    AudioFilterTest() : m_Hooks(FakeHooks()) { g_Scripting = &m_Scripting; }
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        // The arrays are made at start-up: with the hooks in place now, make them again.
        manager->GetScriptBufferManager().ReallocateArrays();
    }
    void TearDown() override
    {
        // The behaviours own their filters and release them before they go (as the scripting side
        // does when a behaviour is destroyed).
        m_Scripting.filters.clear();
        AudioSourceTest::TearDown();
    }
    ~AudioFilterTest() override
    {
        manager = nullptr;
        g_Scripting = nullptr;
    }

    // A "script" with OnAudioFilterRead on the game object, enabled (its unit un-bypassed).
    ScriptedComponent* AddScript(GameObject& go, ScriptMode mode)
    {
        ScriptedComponent* script = AddComponent<ScriptedComponent>(&go);
        m_Scripting.modes[script] = mode;
        return script;
    }
    FMOD::DSP* EnableScript(ScriptedComponent& script)
    {
        FMOD::DSP* dsp = FakeFilterDSP(script, true);
        EXPECT_NE(dsp, nullptr);
        if (dsp != nullptr)
            dsp->setBypass(false);
        return dsp;
    }
    // What a script behaviour's enabling does to its filter (the module refreshes the filter's
    // copy of the state with the bypass).
    void SetEnabled(ScriptedComponent& script, bool enabled)
    {
        script.SetEnabled(enabled);
        if (auto found = m_Scripting.filters.find(&script); found != m_Scripting.filters.end() && found->second)
            found->second->UpdateEnabledState();
    }
    void SetMode(ScriptedComponent& script, ScriptMode mode)
    {
        std::lock_guard<std::mutex> guard(m_Scripting.lock);
        m_Scripting.modes[&script] = mode;
    }

    // The level the output settles at after one more block.
    float NextLevel()
    {
        const size_t at = Output()[0].size();
        Mix(1);
        return Output()[0][at];
    }

    FakeScripting m_Scripting;

  private:
    ScopedAudioScriptHooks m_Hooks;
};

TEST_F(AudioFilterTest, AListenerScriptFilterProcessesEverySourceThroughIt)
{
    AudioListener* listener = MakeListener();
    ScriptedComponent* script = AddScript(listener->GetGameObject(), ScriptMode::Double);
    EnableScript(*script);
    listener->ApplyFilters();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->SetLoop(true);
    source->Play();
    Step();
    EXPECT_FLOAT_EQ(NextLevel(), 2.0f * kTestLevel) << "a doubling filter doubles the level";
    EXPECT_GT(m_Scripting.calls.load(), 0);
    EXPECT_EQ(m_Scripting.attaches.load(), 1) << "the mixer thread attaches once";

    SetMode(*script, ScriptMode::Throw);
    console.Clear();
    EXPECT_FLOAT_EQ(NextLevel(), kTestLevel) << "a throwing script passes the block unchanged";
    EXPECT_TRUE(console.Contains("thrown by OnAudioFilterRead"));

    SetMode(*script, ScriptMode::Double);
    SetEnabled(*script, false);
    const int calls = m_Scripting.calls.load();
    EXPECT_FLOAT_EQ(NextLevel(), kTestLevel) << "a disabled script is skipped";
    EXPECT_EQ(m_Scripting.calls.load(), calls);
    SetEnabled(*script, true);
    FakeFilterDSP(*script, false)->setBypass(true);
    EXPECT_FLOAT_EQ(NextLevel(), kTestLevel) << "a bypassed unit passes the block";
}

TEST_F(AudioFilterTest, ASourcesOwnScriptFilterRunsOnItsWetGroupOnly)
{
    AudioSource* filtered = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    ScriptedComponent* script = AddScript(filtered->GetGameObject(), ScriptMode::Double);
    EnableScript(*script);
    filtered->SetLoop(true);
    filtered->Play();
    Step();
    EXPECT_FLOAT_EQ(NextLevel(), 2.0f * kTestLevel);

    AudioSource* plain = MakeSource(MakeLevelClip("quiet.wav", 0.125f, 48000));
    plain->SetLoop(true);
    plain->Play();
    Step();
    EXPECT_FLOAT_EQ(NextLevel(), 2.0f * kTestLevel + 0.125f) << "the other source is not filtered";
}

TEST_F(AudioFilterTest, ASourceWithoutAClipPlaysItsScriptFilter)
{
    AudioSource* source = MakeSource(nullptr);
    ScriptedComponent* script = AddScript(source->GetGameObject(), ScriptMode::Fill);
    EnableScript(*script);
    source->Play();
    Step();
    EXPECT_TRUE(source->GetMainChannel().IsAlive());
    EXPECT_FLOAT_EQ(NextLevel(), 0.25f);
    source->Stop(true);
    Step();
    EXPECT_FLOAT_EQ(NextLevel(), 0.0f);

    // The same filter on a listener of the same object stays with the listener.
    AudioListener* listener = AddComponent<AudioListener>(&source->GetGameObject());
    listener->AddToManager();
    source->Play();
    EXPECT_TRUE(console.Contains("GameObject has both an AudioSource and an AudioListener attached."));
}

TEST_F(AudioFilterTest, WiderInputThanOutputStaysInBounds)
{
    GameObject* go = MakeObject("Filter");
    ScriptedComponent* script = AddScript(*go, ScriptMode::Double);
    go->Activate();
    FMOD::DSP* dsp = EnableScript(*script);
    ASSERT_NE(dsp, nullptr);
    // Four channels in, two out, buffers of exactly their sizes (the address checker watches).
    constexpr unsigned int kFrames = 64;
    std::vector<float> in(kFrames * 4, 0.5f);
    std::vector<float> out(kFrames * 2, -1.0f);
    FMOD_DSP_STATE state = {};
    state.instance = dsp;
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, in.data(), out.data(), kFrames, 4, 2), FMOD_OK);
    for (float sample : out)
        ASSERT_FLOAT_EQ(sample, 1.0f);
    // And narrower input: the extra output channels are silence.
    std::vector<float> narrow(kFrames, 0.5f);
    std::vector<float> wide(kFrames * 2, -1.0f);
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, narrow.data(), wide.data(), kFrames, 1, 2), FMOD_OK);
    EXPECT_FLOAT_EQ(wide[0], 1.0f);
    EXPECT_FLOAT_EQ(wide[1], 0.0f);
}

TEST_F(AudioFilterTest, AResetRestoresTheBypassOfEveryScriptFilter)
{
    AudioListener* listener = MakeListener();
    ScriptedComponent* on = AddScript(listener->GetGameObject(), ScriptMode::Double);
    ScriptedComponent* off = AddScript(listener->GetGameObject(), ScriptMode::Double);
    EnableScript(*on);
    FakeFilterDSP(*off, true);
    listener->ApplyFilters();
    manager->ReloadFMODSounds();
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    bool bypass = true;
    FakeFilterDSP(*on, false)->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    FakeFilterDSP(*off, false)->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    sounds = manager->GetSoundManager();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    source->SetLoop(true);
    source->Play();
    Step();
    EXPECT_FLOAT_EQ(NextLevel(), 2.0f * kTestLevel) << "the listener's filters are attached again";
}

TEST_F(AudioFilterTest, ScriptArraysAreCachedForTheirLengthOnly)
{
    AudioScriptBufferManager& buffers = manager->GetScriptBufferManager();
    EXPECT_EQ(buffers.GetPCMArrayLength(), 4096u);
    bool temporary = true;
    const uintptr_t cached = buffers.GetPCMArray(4096, temporary);
    EXPECT_FALSE(temporary);
    EXPECT_EQ(buffers.GetPCMArray(4096, temporary), cached);
    const uintptr_t other = buffers.GetPCMArray(1024, temporary);
    EXPECT_TRUE(temporary);
    EXPECT_NE(other, cached);
    FakeFreeArray(other);
    EXPECT_EQ(buffers.GetFilterArrayLength(), BlockLength() * 8u) << "block length x the widest input";
}

// Stress (run it under the thread checker): the mixer thread runs the filters while the main
// thread toggles scripts, bypasses and modes and reallocates the arrays; resets in between.
TEST_F(AudioFilterTest, FiltersRunOnTheMixerThreadWhileTheMainThreadChangesThem)
{
    AudioListener* listener = MakeListener();
    std::vector<ScriptedComponent*> scripts;
    for (int i = 0; i < 3; ++i)
    {
        scripts.push_back(AddScript(listener->GetGameObject(), ScriptMode::Double));
        EnableScript(*scripts.back());
    }
    listener->ApplyFilters();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000));
    ScriptedComponent* own = AddScript(source->GetGameObject(), ScriptMode::Untouched);
    EnableScript(*own);
    source->SetLoop(true);
    source->Play();
    Step();

    // Four phases of the mixer thread running blocks while the main thread changes the filters; the
    // kit is reset between phases (a reset is the main thread's alone: no block is asked for then).
    FMOD::System* system = manager->GetFMODSystem();
    for (int phase = 0; phase < 4; ++phase)
    {
        std::atomic<bool> done{false};
        std::atomic<int> blocks{0};
        std::thread mixer(
            [&]
            {
                while (!done.load())
                {
                    FMOD::StandIn::MixBlocks(system, 1);
                    blocks.fetch_add(1);
                }
            });
        for (int round = 0; round < 50; ++round)
        {
            // Each round overlaps at least one mixed block, however the threads are scheduled: on a
            // loaded machine the mixer could otherwise start only after the last change.
            for (const int seen = blocks.load(); blocks.load() == seen;)
                std::this_thread::yield();
            ScriptedComponent* script = scripts[round % scripts.size()];
            SetEnabled(*script, round % 2 == 0);
            if (FMOD::DSP* dsp = FakeFilterDSP(*script, false))
                dsp->setBypass(round % 3 == 0);
            SetMode(*script, round % 5 == 0 ? ScriptMode::Throw : ScriptMode::Double);
            if (round % 20 == 0)
                manager->GetScriptBufferManager().ReallocateArrays();
            Step();
        }
        done = true;
        mixer.join();
        manager->ReloadFMODSounds();
        sounds = manager->GetSoundManager();
        source->Play();
        Step();
    }
    EXPECT_GT(m_Scripting.calls.load(), 0);
}
