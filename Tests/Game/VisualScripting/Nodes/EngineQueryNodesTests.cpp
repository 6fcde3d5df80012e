// The engine query nodes over real engine state: a legacy animation component's state names under
// a filter and one state's values (missing links fail), a stereo clip's facts and a clip still
// loading, the lowest held key through the input binding (ascending walk, early stop, no key), the
// time manager's times, the physics managers' gravity, the shell's device model and name, and the
// nodes' names and paths.
#include "Classes/Shell/DeviceInfo.h"
#include "Game/VisualScripting/Nodes/EngineQueryNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysics2DScope.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysicsScope.h"

#include <cstdint>
#include <set>
#include <sndfile.h>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using System::String;
using TarvoEngine::KeyCode;

// Turns the managed array into plain strings that EXPECT_EQ can compare and print. A null list
// gives an empty vector just as an empty array does, while a null element becomes "<null>" so that
// it can't pass for an empty string.
std::vector<std::string> Names(const qv::Ref<qv::Array<qv::Ref<String>>>& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; list && i < list->Length(); ++i)
        names.push_back(list->Data()[i].IsNull() ? "<null>" : System::Utf8OrEmpty(list->Data()[i]));
    return names;
}

class EngineQueryAnimationTest : public AnimationFixture
{
};

TEST_F(EngineQueryAnimationTest, GetAnimationsListsTheStatesWhoseNameHoldsTheFilterInOrder)
{
    // The clip names overlap on purpose: "Run" occurs in two of the three, "Fast" in the last
    // alone, so the cases can tell a substring match from an exact one.
    qv::Ref<TarvoEngine::GameObject> runner =
        Animated("Runner", {Clip("Idle", 1.0f), Clip("Run", 1.0f), Clip("RunFast", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> plain = Make("Plain");
    struct Case
    {
        qv::Ref<TarvoEngine::GameObject> target;
        qv::Ref<String> filter;
        std::vector<std::string> names;
    };
    // The filter is case-sensitive, so "run" finds nothing, while an empty and a null filter both
    // list all three states. A target without the animation component is no failure: it answers
    // with one empty string, whatever the filter.
    const Case cases[] = {
        {runner, Text("Run"), {"Run", "RunFast"}},
        {runner, Text("Fast"), {"RunFast"}},
        {runner, Text("run"), {}},
        {runner, Text(""), {"Idle", "Run", "RunFast"}},
        {runner, nullptr, {"Idle", "Run", "RunFast"}},
        {plain, Text("Run"), {""}},
        {plain, Text(""), {""}},
    };
    auto node = qv::New<Game::GetAnimationsNode>();
    for (const Case& c : cases)
    {
        qv::Ref<qv::Array<qv::Ref<String>>> animations;
        node->In(c.target, c.filter, animations);
        EXPECT_EQ(Names(animations), c.names)
            << System::Utf8OrEmpty(c.target->get_name()) << " filter " << System::Utf8OrEmpty(c.filter);
    }

    // Starts null and must still be null after both failing calls, which shows that no list was
    // handed out before the exception.
    qv::Ref<qv::Array<qv::Ref<String>>> kept;
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, Text("Run"), kept); }), "NullReferenceException");
    TarvoEngine::Object::DestroyImmediate(runner);
    // The loop's local of the same name has ended, so this is the list kept outside the test body.
    // Its entry belonged to the runner just destroyed and has to go with it.
    animations.clear();
    // The reference itself is still set here; the destroyed object must fail the same way as a
    // null one.
    EXPECT_EQ(FailureOf([&] { node->In(runner, Text("Run"), kept); }), "NullReferenceException");
    EXPECT_TRUE(kept.IsNull());
}

TEST_F(EngineQueryAnimationTest, GetAnimationStateCopiesTheStateAndFailsOnAnyMissingLink)
{
    qv::Ref<TarvoEngine::GameObject> runner = Animated("Runner", {Clip("Idle", 1.0f), Clip("Run", 2.0f)});
    qv::Ref<AnimationState> run = State(runner, "Run");
    // The values differ from one another and from the starting values below, so two swapped output
    // parameters would show up.
    run->set_weight(0.75f);
    // A quarter of the 2 s clip is 0.5 s, yet the node is expected to give 0.25: its position is
    // the normalised time, not seconds.
    run->set_normalizedTime(0.25f);
    run->set_speed(1.5f);
    run->set_layer(3);
    run->set_wrapMode(TarvoEngine::WrapMode::PingPong);

    auto node = qv::New<Game::GetAnimationStateNode>();
    float weight = -1, position = -1, length = -1, speed = -1;
    int32_t layer = -1;
    TarvoEngine::WrapMode wrap = TarvoEngine::WrapMode::Default;
    node->In(runner, Text("Run"), weight, position, length, speed, layer, wrap);
    EXPECT_FLOAT_EQ(weight, 0.75f);
    EXPECT_FLOAT_EQ(position, 0.25f);
    EXPECT_FLOAT_EQ(length, 2.0f);
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(wrap, TarvoEngine::WrapMode::PingPong);
    EXPECT_TRUE(node->get_Out());

    qv::Ref<TarvoEngine::GameObject> plain = Make("Plain");
    qv::Ref<TarvoEngine::GameObject> gone = Animated("Gone", {Clip("Run", 1.0f)});
    // Drops the entry of the object destroyed next. This relies on it being the last one animated;
    // animating another object in between would remove the wrong entry.
    animations.pop_back();
    TarvoEngine::Object::DestroyImmediate(gone);
    // Five different broken links share one outcome. The runner does have states, so "Walk" tests
    // the lookup by name, while the plain object tests the missing component.
    const struct
    {
        const char* what;
        qv::Ref<TarvoEngine::GameObject> target;
        const char* state;
    } failures[] = {{"missing state", runner, "Walk"},
                    {"null state name", runner, nullptr},
                    {"no component", plain, "Run"},
                    {"destroyed target", gone, "Run"},
                    {"null target", nullptr, "Run"}};
    for (const auto& f : failures)
        EXPECT_EQ(FailureOf(
                      [&] {
                          // A null name skips Text and reaches the node as a null string
                          // reference.
                          node->In(f.target, f.state != nullptr ? Text(f.state) : nullptr, weight, position, length,
                                   speed, layer, wrap);
                      }),
                  "NullReferenceException")
            << f.what;
}

class EngineQueryAudioTest : public AudioFixture
{
  protected:
    // A clip of `seconds` of silence at `rate` with `channels`, read from the Data folder.
    qv::Ref<TarvoEngine::AudioClip> Clip(const char* name, int rate, int channels, float seconds)
    {
        // When opening for writing, libsndfile takes the rate, channel count and format from this
        // struct, so they are filled in before sf_open and the rest is zeroed.
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(folder.Path(name).c_str(), SFM_WRITE, &info);
        // The samples are interleaved: 44100 Hz for 1 s in stereo is 88200 values. sf_writef_short
        // counts frames, hence the division back to 44100.
        std::vector<short> samples(static_cast<size_t>(rate * seconds) * size_t(channels), 0);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / size_t(channels)));
        // Closing completes the file on disk, so it has to come before the clip is made from the
        // same name.
        sf_close(file);
        // This overload hides the fixture's own Clip, so the call is qualified. The fixture is
        // given just a name and a length; the channel count and rate are then set on the native
        // clip to match the file.
        qv::Ref<TarvoEngine::AudioClip> clip = AudioFixture::Clip(name, seconds);
        auto* native = static_cast<::AudioClip*>(GetCachedNativePointer(clip.get()));
        native->m_Channels = channels;
        native->m_Frequency = rate;
        return clip;
    }
};

TEST_F(EngineQueryAudioTest, AudioClipInfoGivesTheClipsFactsAndIsReadyOnlyOnceLoaded)
{
    qv::Ref<TarvoEngine::AudioClip> tone = Clip("stereo.wav", 44100, 2, 1.0f);
    // The data is loaded explicitly, since the node reports ready for a loaded clip alone.
    static_cast<::AudioClip*>(GetCachedNativePointer(tone.get()))->LoadAudioData();
    auto node = qv::New<Game::GetAudioClipInfoNode>();
    float length = -1;
    int32_t samples = -1, channels = -1, frequency = -1;
    bool ready = false;
    node->In(tone, length, samples, channels, frequency, ready);
    EXPECT_FLOAT_EQ(length, 1.0f);
    // Counted per channel: one second at 44100 Hz is 44100, not the 88200 values written for both
    // channels.
    EXPECT_EQ(samples, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(frequency, 44100);
    EXPECT_TRUE(ready);

    qv::Ref<TarvoEngine::AudioClip> background = Clip("background.wav", 44100, 2, 1.0f);
    auto* native = static_cast<::AudioClip*>(GetCachedNativePointer(background.get()));
    // Has to be set before LoadAudioData, so that the load is started in the background and the
    // clip can be seen while still loading.
    native->m_LoadInBackground = true;
    native->LoadAudioData();
    // Stops the test if the clip isn't in the loading state, because the check on ready below
    // would then prove nothing.
    ASSERT_EQ(background->get_loadState(), TarvoEngine::AudioClipLoadState::Loading);
    // Set back to true, so the false expected below must be written by the node.
    ready = true;
    node->In(background, length, samples, channels, frequency, ready);
    EXPECT_FALSE(ready) << "a clip still loading";

    EXPECT_EQ(FailureOf([&] { node->In(nullptr, length, samples, channels, frequency, ready); }),
              "NullReferenceException");
}

class EngineQueryNodesTest : public GameFixture
{
};

// Shared with HeldKey through file-level variables, because the replaced binding is a plain
// function pointer and can't carry state. Both are set afresh before a walk whose result is
// checked.
std::set<int32_t> s_Held;
std::vector<int32_t> s_Asked;
// Stands in for the engine's key query. It records the code before answering, so s_Asked holds the
// exact order of the walk, including the key that ended it.
bool HeldKey(int32_t key)
{
    s_Asked.push_back(key);
    return s_Held.count(key) != 0;
}

TEST_F(EngineQueryNodesTest, GetPressedKeyCodeReportsTheLowestHeldKeyAndStopsThere)
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyInt)> keys(TarvoEngine::icall::Input_GetKeyInt,
                                                                           &HeldKey);
    struct Case
    {
        std::set<int32_t> held;
        int32_t code;
        const char* name;
    };
    // With 97 and 32 held, an ascending walk meets 32 first, so the answer is Space. With nothing
    // held the node gives 0 and "None" instead of failing. 569 is the last code of the walk.
    const Case cases[] = {
        {{97, 32}, 32, "Space"},
        {{97}, 97, "A"},
        {{}, 0, "None"},
        {{304, 303}, 303, "RightShift"},
        {{329}, 329, "Mouse6"},
        {{569}, 569, "Joystick11Button19"},
        {{350, 569}, 350, "Joystick1Button0"},
        {{8, 9}, 8, "Backspace"},
        {{122, 256}, 122, "Z"},
    };
    auto node = qv::New<Game::GetPressedKeyCodeNode>();
    for (const Case& c : cases)
    {
        s_Held = c.held;
        s_Asked.clear();
        // F1 is expected by none of the cases, so an output left unwritten is noticed.
        KeyCode code = KeyCode::F1;
        qv::Ref<String> name;
        node->In(code, name);
        EXPECT_EQ(int32_t(code), c.code) << c.name;
        EXPECT_EQ(System::Utf8OrEmpty(name), c.name);
        // Guards the call to back() below, which is undefined on an empty vector.
        ASSERT_FALSE(s_Asked.empty()) << c.name;
        // The strict comparison rules out repeats as well as steps backwards.
        for (size_t i = 1; i < s_Asked.size(); ++i)
            ASSERT_LT(s_Asked[i - 1], s_Asked[i]) << c.name << ": the walk ascends";
        EXPECT_EQ(s_Asked.back(), c.code != 0 ? c.code : 569) << c.name << ": it stops at the first held key";
    }
    // The codes the input manager names, and only they, are values of the enumeration: the walk asks
    // for each once.
    s_Held.clear();
    // With no key held the walk can't stop early, so the record covers all the codes it knows.
    s_Asked.clear();
    KeyCode code = KeyCode::F1;
    qv::Ref<String> name;
    node->In(code, name);
    const std::set<int32_t> asked(s_Asked.begin(), s_Asked.end());
    EXPECT_EQ(asked.size(), s_Asked.size()) << "each code asked once";
    // Runs one step past both ends of the key range. A code with an empty name must not have been
    // asked for, which ties the enumeration to the input manager's name table.
    for (int32_t key = -1; key <= InputManager::kKeyCount; ++key)
        EXPECT_EQ(asked.count(key), *KeyCodeToString(key) != 0 ? 1u : 0u) << key << " '" << KeyCodeToString(key) << "'";
}

TEST_F(EngineQueryNodesTest, TheTimeNodesReadTheTimeManager)
{
    FrameClock clock;
    // The time settings are global, so the scale and the fixed step are saved here and put back
    // once the nodes have copied their values out.
    const float scale = TarvoEngine::Time::get_timeScale();
    const float fixedStep = TarvoEngine::Time::get_fixedDeltaTime();
    TarvoEngine::Time::set_timeScale(0.5f);
    TarvoEngine::Time::set_fixedDeltaTime(0.025f);
    TarvoEngine::Time::set_maximumDeltaTime(0.5f);
    // The step comes after the settings, so the new frame is measured with them. Its 0.2 s stays
    // under the 0.5 s maximum and is scaled to 0.1 without being cut.
    clock.Step(0.2);
    float timeScale = -1, fixedTimestep = -1, maxTimestep = -1;
    qv::New<Game::GetGameTimeNode>()->In(timeScale, fixedTimestep, maxTimestep);
    float delta = -1, smooth = -1, fixedDelta = -1;
    qv::New<Game::GetDeltaTimeNode>()->In(delta, smooth, fixedDelta);
    TarvoEngine::Time::set_timeScale(scale);
    TarvoEngine::Time::set_fixedDeltaTime(fixedStep);
    EXPECT_FLOAT_EQ(timeScale, 0.5f);
    EXPECT_FLOAT_EQ(fixedTimestep, 0.025f);
    EXPECT_FLOAT_EQ(maxTimestep, 0.5f);
    EXPECT_FLOAT_EQ(delta, 0.1f) << "0.2 s at time scale 0.5";
    // Smoothing may draw on earlier frames, so the value is held to a range instead of one number.
    EXPECT_GT(smooth, 0.0f);
    EXPECT_LE(smooth, 0.1f);
    EXPECT_FLOAT_EQ(fixedDelta, 0.025f);
}

TEST_F(EngineQueryNodesTest, TheGravityNodesReadBothPhysicsWorlds)
{
    NodePhysicsScope physics;
    NodePhysics2DScope physics2D;
    // The two gravities differ in x, so a node reading the other world would be caught.
    TarvoEngine::Physics::set_gravity(TarvoEngine::Vector3{0, -5, 0});
    TarvoEngine::Physics2D::set_gravity(TarvoEngine::Vector2{1, -5});
    TarvoEngine::Vector3 gravity;
    qv::New<Game::GetGravityNode>()->In(gravity);
    EXPECT_EQ(gravity, (TarvoEngine::Vector3{0, -5, 0}));
    TarvoEngine::Vector2 gravity2D;
    qv::New<Game::GetGravity2DNode>()->In(gravity2D);
    EXPECT_EQ(gravity2D, (TarvoEngine::Vector2{1, -5}));
}

// Gives a value unlike RawAxisOf's for the same axis, 0.5 against 1, so the node can't mix up its
// two outputs unnoticed.
float AxisOf(qv::Ref<String> name)
{
    return System::Utf8OrEmpty(name) == "Horizontal" ? 0.5f : 0.0f;
}
float RawAxisOf(qv::Ref<String> name)
{
    return System::Utf8OrEmpty(name) == "Horizontal" ? 1.0f : 0.0f;
}
bool ButtonOf(qv::Ref<String> name)
{
    return System::Utf8OrEmpty(name) == "Fire1";
}

TEST_F(EngineQueryNodesTest, AxesAndButtonsAndTheDeviceComeFromTheirEngineCalls)
{
    using namespace TarvoEngine::icall;
    ScopedInternalCall<decltype(Input_GetAxis)> axis(Input_GetAxis, &AxisOf);
    ScopedInternalCall<decltype(Input_GetAxisRaw)> raw(Input_GetAxisRaw, &RawAxisOf);
    ScopedInternalCall<decltype(Input_GetButton)> button(Input_GetButton, &ButtonOf);
    float smoothed = -1, unsmoothed = -1;
    qv::New<Game::GetAxisNode>()->In(Text("Horizontal"), smoothed, unsmoothed);
    EXPECT_EQ(smoothed, 0.5f);
    EXPECT_EQ(unsmoothed, 1.0f);
    bool held = false;
    qv::New<Game::GetButtonNode>()->In(Text("Fire1"), held);
    EXPECT_TRUE(held);
    // held is still true from the call before, so the node has to write the false itself.
    qv::New<Game::GetButtonNode>()->In(Text("Jump"), held);
    EXPECT_FALSE(held);

    // The shell's answers, as the player wires them, with the model the host settings give.
    ScriptingShellQueries q = GetScriptingShellQueries();
    // Works on a copy of the current queries and replaces two entries; the others stay as they
    // were. The third argument of the scope below is read before the new set is installed, so it
    // is still the old set.
    q.deviceModel = &TarvoDeviceModel;
    q.deviceName = &TarvoDeviceName;
    ScopedGlobal<ScriptingShellQueries> queries(&SetScriptingShellQueries, q, GetScriptingShellQueries());
    ScopedGlobal<const char*> model(&SetDeviceModel, "iPad3,4", "");
    qv::Ref<String> modelText, nameText;
    qv::New<Game::GetDeviceInfoNode>()->In(modelText, nameText);
    EXPECT_EQ(System::Utf8OrEmpty(modelText), "iPad3,4");
    // Compared with the function's own answer, so the test assumes no particular device name.
    EXPECT_EQ(System::Utf8OrEmpty(nameText), TarvoDeviceName());
}

TEST_F(EngineQueryNodesTest, TheNodesCarryTheirNamesAndPaths)
{
    struct Case
    {
        const qv::TypeInfo& type;
        const char* name;
        const char* path;
    };
    // The texts are compared exactly, spaces and brackets included, so renaming a node or moving
    // it in the menu means changing its row here.
    const Case cases[] = {
        {Game::GetAnimationsNode::s_Type, "Get Animations", "Actions/Animation"},
        {Game::GetAnimationStateNode::s_Type, "Get Animation State", "Actions/Animation"},
        {Game::GetAudioClipInfoNode::s_Type, "Get AudioClip Info", "Actions/Audio"},
        {Game::GetAxisNode::s_Type, "Get Axis", "Actions/Events/Filters"},
        {Game::GetButtonNode::s_Type, "Get Button", "Actions/Events/Filters"},
        {Game::GetDeltaTimeNode::s_Type, "Get Delta Time", "Actions/Time"},
        {Game::GetGameTimeNode::s_Type, "Get Game Time", "Actions/Time"},
        {Game::GetDeviceInfoNode::s_Type, "Get Device Info", "Actions/Application"},
        {Game::GetGravityNode::s_Type, "Get Gravity", "Actions/Physics"},
        {Game::GetGravity2DNode::s_Type, "Get Gravity (2D)", "Actions/Physics (2D)"},
        {Game::GetPressedKeyCodeNode::s_Type, "Get Pressed KeyCode", "Actions/Variables/KeyCode"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaFriendlyName::s_Type), c.name);
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaNodePath::s_Type), c.path);
    }
}
} // namespace
} // namespace GameTest
