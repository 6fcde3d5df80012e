// Legacy animation through managed code: the Animation component's calls, its states as tracked
// references, the state enumerator, the event record, events reaching script methods with each
// kind of argument, and keyed curves owning their native curves.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Bindings/AnimationBindings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace ManagedAnimationTest
{
using TarvoEngine::PlayMode;

// The list is a function-local static, built on first use and shared by every Listener instance,
// so its order is the order in which handlers ran across scripts. It outlives a test; the
// fixture's SetUp empties it.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Event handlers of every argument kind the engine passes, and one it cannot.
class Listener : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Listener, TarvoEngine::GameBehaviour)
  public:
    Listener() = default;
    void Plain() { Heard().push_back("Plain"); }
    // std::to_string writes a float with six decimals, so 1.5 is recorded as "WithFloat 1.500000".
    void WithFloat(float v) { Heard().push_back("WithFloat " + std::to_string(v)); }
    void WithInt(int32_t v) { Heard().push_back("WithInt " + std::to_string(v)); }
    void WithString(qv::Ref<System::String> s) { Heard().push_back("WithString " + s->ToUtf8()); }
    // Recorded as a number, because the tests pass a plain event integer (7) and check that it
    // arrives unchanged as the enum's value.
    void WithEnum(TarvoEngine::SendMessageOptions o) { Heard().push_back("WithEnum " + std::to_string(int(o))); }
    void WithObject(qv::Ref<TarvoEngine::Object> o)
    {
        Heard().push_back(std::string("WithObject ") + (o.IsNull() ? "null" : o->get_name()->ToUtf8()));
    }
    // Keeps the record as well as its text, so a test can look into it after the event has been
    // delivered. Each later call on the same instance replaces it. The " legacy" suffix appears
    // only if the record says it was fired by the Animation component.
    void WithEvent(qv::Ref<TarvoEngine::AnimationEvent> e)
    {
        lastEvent = e;
        Heard().push_back("WithEvent " + e->get_functionName()->ToUtf8() + " " + e->get_stringParameter()->ToUtf8() +
                          " " + std::to_string(e->get_intParameter()) + (e->get_isFiredByLegacy() ? " legacy" : ""));
    }
    // No event can fill two parameters, so the tests expect a console report and no entry from
    // this handler.
    void TwoParameters(int32_t, int32_t) { Heard().push_back("TwoParameters"); }
    // Raises without recording anything, so the only trace of the call is the logged exception.
    void Throws() { qv::ThrowInvalidOperation("handler trouble"); }
    qv::Ref<TarvoEngine::AnimationEvent> lastEvent;
};
} // namespace ManagedAnimationTest

// The strings are the names that events carry in functionName. A new handler therefore has to be
// registered here as well as declared in the class, or a test firing it by name has nothing to
// match.
QV_DEFINE_TYPE(ManagedAnimationTest::Listener, "ManagedAnimationTest", "Listener")
{
    using L = ManagedAnimationTest::Listener;
    t.Field("lastEvent", &L::lastEvent);
    t.Method<&L::Plain>("Plain").Method<&L::WithFloat>("WithFloat").Method<&L::WithInt>("WithInt");
    t.Method<&L::WithString>("WithString").Method<&L::WithEnum>("WithEnum").Method<&L::WithObject>("WithObject");
    t.Method<&L::WithEvent>("WithEvent").Method<&L::TwoParameters>("TwoParameters").Method<&L::Throws>("Throws");
}

namespace ManagedAnimationTest
{
namespace
{
// Runs during static initialisation, so the animation classes are on the suite's list before the
// tests start. The bool is never read; it only gives the call a place to run.
const bool s_AnimationClasses = AddSuiteClassList(&RegisterAnimationClasses);

qv::Ref<System::String> Text(const char* s)
{
    return System::String::FromUtf8(s);
}

template <class F> std::string Raised(F&& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
}

// Gives each test a game object with a native Animation on it, plus the managed object that wraps
// the component. Tests act through one side and check on the other.
class ManagedAnimation : public QueryFixture
{
  protected:
    // The order matters: the base fixture comes first because Make depends on it, the component is
    // attached to the object before OnAfterLoad, and the wrapper is fetched last, from the
    // finished component.
    void SetUp() override
    {
        QueryFixture::SetUp();
        Heard().clear();
        root = Make("Root");
        native =
            static_cast<Animation*>(Object::Produce(::TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
        root->AddComponentInternal(native);
        native->OnAfterLoad(0);
        animation = qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(native));
    }
    // A legacy clip of the given length (one position curve), destroyed after the test.
    AnimationClip* Clip(const char* name, float length = 1.0f, int wrapMode = kWrapOnce)
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(::TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        Keep(clip);
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = wrapMode;
        // The x position goes from 0 to 1 between the two keys, so the second key's time is also
        // the clip's length: Clip("walk", 2.0f) reports a length of 2, and a one-second clip
        // sampled at 0.5 puts x at 0.5.
        Vector3Curve c;
        c.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        c.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
        clip->m_PositionCurves.push_back(c);
        // Called once the curve and settings are in place. A test that changes the clip
        // afterwards, for example by adding events, calls it again.
        clip->OnAfterLoad(0);
        return clip;
    }
    // Hands over the clips in the order given, which is also the order of the states: after
    // Use({a, b, c}) state 0 is a and state 2 is c. The list holds references only; Keep still
    // sees to the clips' destruction.
    void Use(std::initializer_list<AnimationClip*> clips)
    {
        dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
        for (AnimationClip* c : clips)
            list.push_back(PPtr<AnimationClip>(c));
        native->SetClips(list);
    }
    qv::Ref<TarvoEngine::AnimationClip> Wrapper(AnimationClip* clip)
    {
        return qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(clip));
    }

    GameObject* root = nullptr;
    // Points at the component on root. A test that destroys the component must not use this
    // pointer afterwards; the managed object below stays usable and raises instead.
    Animation* native = nullptr;
    qv::Ref<TarvoEngine::Animation> animation;
    // A member, so capturing begins before SetUp and includes whatever setup logs. Tests that
    // count messages call Clear first when an earlier step may have logged the same text.
    ConsoleCapture console;
    // Both the value to set and the value to put back are empty: every test begins without event
    // hooks, and hooks installed during a test are removed when the fixture goes away.
    ScopedGlobal<AnimationEventScriptingHooks> hooks{&SetAnimationEventScriptingHooks, AnimationEventScriptingHooks{},
                                                     AnimationEventScriptingHooks{}};
};

TEST_F(ManagedAnimation, PlayAndQueriesReachTheComponent)
{
    Use({Clip("walk"), Clip("run")});
    // Index 1 is "run", the second clip passed to Use. It becomes the default clip, the one Play()
    // without a name starts further down.
    animation->set_clip(Wrapper(native->GetStateAtIndex(1)->GetClip()));
    EXPECT_EQ(animation->get_clip()->get_name()->ToUtf8(), "run");
    EXPECT_EQ(animation->GetClipCount(), 2);
    EXPECT_FALSE(animation->get_isPlaying());

    EXPECT_TRUE(animation->Play(Text("walk")));
    EXPECT_TRUE(animation->get_isPlaying());
    EXPECT_TRUE(animation->IsPlaying(Text("walk")));
    EXPECT_FALSE(animation->IsPlaying(Text("run")));
    EXPECT_TRUE(animation->Play()) << "the default clip";
    EXPECT_TRUE(animation->IsPlaying(Text("run")));
    EXPECT_FALSE(animation->IsPlaying(Text("walk"))) << "mode 0 stops the layer's others";

    // The answer alone cannot tell a caller that the name was wrong; the console message does.
    // False is what the last check of this test gets, where there is no default clip at all.
    EXPECT_TRUE(animation->Play(Text("nothing"))) << "an unknown name still answers true";
    EXPECT_TRUE(console.Contains("The animation state nothing could not be played")) << console.Text();

    animation->Stop(Text("run"));
    EXPECT_FALSE(animation->get_isPlaying());
    // With a fade length of 0 the state counts as playing at once, without an update in between.
    animation->Blend(Text("walk"), 0.5f, 0.0f);
    EXPECT_TRUE(animation->IsPlaying(Text("walk")));
    // Stop without a name ends whatever is playing, here the blended "walk".
    animation->Stop();
    EXPECT_FALSE(animation->get_isPlaying());

    animation->set_clip(nullptr);
    EXPECT_TRUE(animation->get_clip().IsNull());
    EXPECT_FALSE(animation->Play()) << "no default clip";
}

TEST_F(ManagedAnimation, StatesAreTrackedReferencesToTheNativeStates)
{
    Use({Clip("walk", 2.0f)});
    qv::Ref<TarvoEngine::AnimationState> state = animation->get_Item(Text("walk"));
    // The conversion to bool tells whether the native state still exists. The same check turns
    // false at the end of the test, once the clip is removed.
    ASSERT_TRUE(TarvoEngine::TrackedReference::op_Implicit(state));
    EXPECT_EQ(state.get(), animation->GetState(Text("walk")).get()) << "one managed object per native state";
    EXPECT_EQ(state.get(), animation->GetStateAtIndex(0).get());
    EXPECT_EQ(state->get_name()->ToUtf8(), "walk");
    EXPECT_FLOAT_EQ(state->get_length(), 2.0f);
    EXPECT_EQ(state->get_clip()->get_name()->ToUtf8(), "walk");

    state->set_weight(-3.0f);
    EXPECT_EQ(state->get_weight(), -3.0f) << "stored unclamped";
    // Normalized time is a fraction of the clip's length: 0.5 of 2 seconds is 1 second.
    state->set_normalizedTime(0.5f);
    EXPECT_FLOAT_EQ(state->get_time(), 1.0f);
    state->set_speed(2.0f);
    state->set_layer(3);
    state->set_wrapMode(TarvoEngine::WrapMode::Loop);
    state->set_blendMode(TarvoEngine::AnimationBlendMode::Additive);
    // Read back from the native state rather than through the managed getters, which proves that
    // the setters wrote to the component's own state.
    AnimationState* s = native->GetState("walk");
    EXPECT_EQ(s->GetSpeed(), 2.0f);
    EXPECT_EQ(s->GetLayer(), 3);
    EXPECT_EQ(s->GetWrapMode(), kWrapLoop);
    EXPECT_EQ(s->GetBlendMode(), 1);
    // Enabling a state is enough to make it count as playing; no Play call is involved.
    state->set_enabled(true);
    EXPECT_TRUE(animation->IsPlaying(Text("walk")));
    // The time was 1 second from the normalized time set above, so reading 0 shows that the rewind
    // took effect.
    animation->Rewind(Text("walk"));
    EXPECT_EQ(state->get_time(), 0.0f);

    EXPECT_TRUE(animation->GetState(Text("none")).IsNull());
    EXPECT_TRUE(animation->GetClip(Text("none")).IsNull());
    EXPECT_EQ(animation->GetClip(Text("walk"))->get_name()->ToUtf8(), "walk");

    // Removing the clip destroys its state: the managed state then equals null and raises.
    animation->RemoveClip(state->get_clip());
    EXPECT_FALSE(TarvoEngine::TrackedReference::op_Implicit(state));
    EXPECT_EQ(Raised([&] { state->get_weight(); }), "NullReferenceException: GetRef");
    // The native call given a null pointer raises the same exception as a managed state whose
    // native has been destroyed, so scripts see one kind of failure for both.
    EXPECT_EQ(Raised([&] { TarvoEngine::icall::AnimationState_get_time(nullptr); }), "NullReferenceException: GetRef");
}

TEST_F(ManagedAnimation, StateIndicesOutOfRangeRaiseAndTheEnumeratorAsksForTheCountEachStep)
{
    Use({Clip("a"), Clip("b"), Clip("c")});
    EXPECT_EQ(animation->GetStateAtIndex(0)->get_name()->ToUtf8(), "a") << "builds the states first";
    // Three states have the indices 0 to 2; -1 and 3 are the nearest values outside on either
    // side.
    for (int32_t index : {-1, 3})
        EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(index); }), "TarvoException: Animation State out of bounds!");

    qv::Ref<System::Collections::IEnumerator> it = animation->GetEnumerator();
    // A new enumerator stands before the first state, so Current raises until MoveNext has been
    // called once.
    EXPECT_EQ(Raised([&] { it->get_Current(); }), "TarvoException: Animation State out of bounds!");
    std::vector<std::string> names;
    while (it->MoveNext())
        names.push_back(qv::Cast<TarvoEngine::AnimationState>(it->get_Current())->get_name()->ToUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // Three steps land on 0, 1 and 2; the fourth moves on to 3, finds no state there and ends the
    // loop, leaving the index one past the last state.
    EXPECT_EQ(qv::Cast<TarvoEngine::AnimationEnumerator>(it)->CurrentIndex(), 3);
    // Reset returns to the position before the first state, so the enumerator can be walked again.
    it->Reset();
    EXPECT_TRUE(it->MoveNext());

    // A clip added under a new name is one more state; the whole clip by default.
    animation->AddClip(animation->GetClip(Text("a")), Text("a2"));
    // "a2" uses the same clip as "a" but has a state of its own: three states become four.
    EXPECT_EQ(animation->GetStateCount(), 4);
    EXPECT_FLOAT_EQ(animation->GetState(Text("a2"))->get_length(), 1.0f);
}

TEST_F(ManagedAnimation, DeadReceiversAndArgumentsRaiseBeforeAnythingChanges)
{
    Use({Clip("a")});
    qv::Ref<TarvoEngine::AnimationClip> clip = animation->GetClip(Text("a"));
    // In these four calls the receiver is alive and only the argument is null. The message is
    // empty, unlike the "GetRef" raised for a state without its native.
    EXPECT_EQ(Raised([&] { animation->AddClip(nullptr, Text("x")); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { animation->RemoveClip(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { clip->SampleAnimation(nullptr, 0.5f); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { animation->GetState(Text("a"))->AddMixingTransform(nullptr); }), "NullReferenceException: ");
    // One clip, still one second long: neither the refused AddClip nor the refused RemoveClip
    // touched the list.
    EXPECT_EQ(animation->GetClipCount(), 1);
    EXPECT_FLOAT_EQ(clip->get_length(), 1.0f);

    // Sampling a clip writes it to the game object.
    clip->SampleAnimation(qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(root)), 0.5f);
    // Half-way between the keys at 0 and 1 second, the curve from x = 0 to x = 1 gives 0.5.
    EXPECT_FLOAT_EQ(root->QueryTransform()->GetLocalPosition().x, 0.5f);

    // Destroys the native component while the managed object is still held. From here on calls
    // through it raise, and the fixture's native pointer must not be used.
    DestroyObjectChecked(native, true);
    EXPECT_EQ(Raised([&] { animation->Play(Text("a")); }), "NullReferenceException: ");
}

TEST_F(ManagedAnimation, TheEventRecordStartsEmptyAndHashesItsNameAndTime)
{
    qv::Ref<TarvoEngine::AnimationEvent> e = qv::New<TarvoEngine::AnimationEvent>();
    EXPECT_EQ(e->get_functionName()->ToUtf8(), "");
    // Both getters return the very same string object, so the string parameter and the data are
    // two names for one value.
    EXPECT_EQ(e->get_stringParameter().get(), e->get_data().get());
    EXPECT_FALSE(e->get_isFiredByLegacy());
    EXPECT_FALSE(e->get_isFiredByAnimator());
    // The hash is 33 times the name's hash plus the bits of the time. A new event has time 0,
    // whose bits are all zero, so only the name's part remains. The sum is done unsigned, where
    // overflow wraps, and converted to a signed value at the end.
    EXPECT_EQ(e->GetHash(), static_cast<int32_t>(33u * static_cast<uint32_t>(QV_STR(u"")->GetHashCode())));
    e->set_functionName(Text("Step"));
    e->set_time(1.0f);
    // 0x3F800000 is the bit pattern of the float 1.0, the time set just above.
    EXPECT_EQ(e->GetHash(),
              static_cast<int32_t>(33u * static_cast<uint32_t>(Text("Step")->GetHashCode()) + 0x3F800000u));
    e->set_functionName(nullptr);
    // Finding the text at position 0 makes this a "starts with" check, so the exception's message
    // is left open.
    EXPECT_EQ(Raised([&] { e->GetHash(); }).rfind("NullReferenceException", 0), 0u);

    // Reading the Animator's records of an event no Animator fired logs, and answers what is stored.
    console.Clear();
    EXPECT_EQ(e->get_animatorStateInfo().m_Name, 0);
    EXPECT_EQ(e->get_animatorClipInfo().m_Weight, 0.0f);
    EXPECT_TRUE(e->get_animationState().IsNull());
    // One message for each of the three reads above. The text searched for is the part those
    // messages share.
    EXPECT_EQ(console.Count("only set for events fired by an"), 3u) << console.Text();
}

// Puts two Listener scripts on the same object, so each delivered event is expected twice and each
// failure reported twice.
class ManagedAnimationEvents : public ManagedAnimation
{
  protected:
    void SetUp() override
    {
        ManagedAnimation::SetUp();
        // The base fixture starts with empty hooks. Events that hand a record to their handler
        // need these, as a later test shows by removing them.
        InstallAnimationScriptingHooks();
        // Only the first script's instance is kept; tests read lastEvent from it.
        first = static_cast<Listener*>(AddScript(root, Listener::s_Type)->GetInstance());
        AddScript(root, Listener::s_Type);
        clip = Clip("events");
        Use({clip});
    }
    // Delivers an event directly, without playing the clip. It overwrites the caller's event time
    // with 0.25, so a time set beforehand is lost. Passing the component's state is what makes the
    // record count as legacy, and that state exists only because SetUp gave the component the
    // "events" clip.
    void Fire(AnimationEvent& event)
    {
        event.time = 0.25f;
        FireAnimationEventOnScripts(root, event, native->GetState("events"));
    }
    Listener* first = nullptr;
    AnimationClip* clip = nullptr;
};

TEST_F(ManagedAnimationEvents, EachScriptGetsTheEventWithTheArgumentItsMethodTakes)
{
    GameObject* target = Make("Target");
    struct Case
    {
        // The handler's name, used as the event's functionName. The expected text follows from the
        // handler's parameter: every event carries all four values, and the signature decides
        // which is passed. WithInt and WithEnum both get the integer 7. In the last row the first
        // "WithEvent" is written by the handler and the second is the functionName read from the
        // record.
        const char* method;
        std::string heard;
    } cases[] = {
        {"Plain", "Plain"},
        {"WithFloat", "WithFloat 1.500000"},
        {"WithInt", "WithInt 7"},
        {"WithString", "WithString text"},
        {"WithEnum", "WithEnum 7"},
        {"WithObject", "WithObject Target"},
        {"WithEvent", "WithEvent WithEvent text 7 legacy"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Emptied every round, because the check below compares the whole list: exactly two
        // entries, one per script.
        Heard().clear();
        AnimationEvent event;
        event.functionName = c.method;
        event.data = "text";
        event.floatParameter = 1.5f;
        event.intParameter = 7;
        event.objectReferenceParameter = target;
        Fire(event);
        EXPECT_EQ(Heard(), (std::vector<std::string>{c.heard, c.heard})) << "both scripts";
    }
    // The record carries the firing state (the same managed object scripts get from the component)
    // and the event's values; the engine's record is left as it was.
    qv::Ref<TarvoEngine::AnimationEvent> e = first->lastEvent;
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->get_animationState().get(), animation->GetState(Text("events")).get());
    // The time written by Fire, not one set in the loop.
    EXPECT_FLOAT_EQ(e->get_time(), 0.25f);
    EXPECT_FLOAT_EQ(e->get_floatParameter(), 1.5f);
    EXPECT_EQ(e->get_objectReferenceParameter()->get_name()->ToUtf8(), "Target");
    // Reading the state of an event that was not fired by an Animation would have logged this
    // text, as the test of the empty record shows.
    EXPECT_FALSE(console.Contains("only set for events")) << "a legacy event's state is read quietly";
}

TEST_F(ManagedAnimationEvents, AMethodEventsCannotCallIsReportedAndTheOthersStillRun)
{
    AnimationEvent two;
    two.functionName = "TwoParameters";
    Fire(two);
    EXPECT_TRUE(Heard().empty());
    // The handler is never entered, and each of the two scripts reports its own failure.
    EXPECT_EQ(console.Count("Failed to call AnimationEvent TwoParameters of class Listener."), 2u) << console.Text();

    console.Clear();
    AnimationEvent throws;
    throws.functionName = "Throws";
    Fire(throws);
    // Two messages also mean that the first script's exception did not keep the second script from
    // being called.
    EXPECT_EQ(console.Count("handler trouble"), 2u) << "each script's exception is logged: " << console.Text();

    // Without the bindings' hooks an event-record handler cannot be called.
    console.Clear();
    // Only the installed hooks are cleared here; the scripts and the event are as in the passing
    // WithEvent case, so the missing hooks are what makes the call fail.
    SetAnimationEventScriptingHooks({});
    AnimationEvent record;
    record.functionName = "WithEvent";
    Fire(record);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(console.Count("Failed to call AnimationEvent WithEvent"), 2u);
}

TEST_F(ManagedAnimationEvents, PlayingTheClipFiresItsEventsOnTheScripts)
{
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "WithEvent";
    event.data = "step";
    clip->m_Events.push_back(event);
    // Clip already ran this when the clip was made, before the event was added, so it runs again
    // before playing.
    clip->OnAfterLoad(0);
    ASSERT_TRUE(animation->Play(Text("events")));
    // 0.75 lies past the event at 0.5 and before the clip's end at 1, so the event is passed once
    // and each script hears it once. The 0 in the text is the integer parameter, which was not
    // set.
    native->UpdateAnimation(0.75);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"WithEvent WithEvent step 0 legacy", "WithEvent WithEvent step 0 legacy"}));
}

// ---- keyed curves -----------------------------------------------------------------------------------

using TarvoEngine::Keyframe;
using KeyArray = qv::Ref<qv::Array<Keyframe>>;

// Copies the keys in the order given and does not sort them, so tests can hand a curve unsorted
// input. An empty list gives an array of length 0, not null.
KeyArray Keys(std::initializer_list<Keyframe> keys)
{
    KeyArray array = qv::Array<Keyframe>::New(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const Keyframe& k : keys)
        (*array)[i++] = k;
    return array;
}

// Needs an array that is not null. That holds for get_keys, which returns an empty array when the
// curve has no keys.
std::vector<float> Times(const KeyArray& keys)
{
    std::vector<float> out;
    for (const Keyframe& k : *keys)
        out.push_back(k.get_time());
    return out;
}

using ManagedCurve = ManagedAnimation;

// ManagedCurve is another name for the ManagedAnimation fixture: the same setup runs, but the
// tests are listed as a suite of their own.
TEST_F(ManagedCurve, ConstructionSortsTheKeysAndDropsNonFiniteOnes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        KeyArray keys;
        std::vector<float> times;
    };
    // One non-finite number, in the time or in the value, drops the whole key. In the third row
    // the first key goes for its time and the second for its value, which leaves only the key at
    // 3. A null array and an empty one both give a curve without keys.
    const Case cases[] = {
        {"out of order", Keys({{2, 20}, {0, 0}, {1, 10}}), {0, 1, 2}},
        {"a NaN value", Keys({{0, 0}, {1, nan}, {2, 2}}), {0, 2}},
        {"infinite time and value", Keys({{inf, 1}, {1, -inf}, {3, 3}}), {3}},
        {"a NaN time", Keys({{nan, 1}, {4, 4}}), {4}},
        {"no array", nullptr, {}},
        {"an empty array", Keys({}), {}},
    };
    for (const Case& c : cases)
    {
        qv::Ref<TarvoEngine::AnimationCurve> curve = qv::New<TarvoEngine::AnimationCurve>(c.keys);
        EXPECT_EQ(curve->get_length(), static_cast<int32_t>(c.times.size())) << c.what;
        EXPECT_EQ(Times(curve->get_keys()), c.times) << c.what;
        // Checked for every row, including those that end without keys: these settings come from
        // the construction and do not depend on the keys.
        const AnimationCurveTpl<float>& native = *curve->GetNative();
        EXPECT_EQ(native.GetPreInfinityInternal(), 2) << c.what;
        EXPECT_EQ(native.GetPostInfinityInternal(), 2) << c.what;
        EXPECT_EQ(native.GetRotationOrder(), 4) << c.what;
    }
    qv::Ref<TarvoEngine::AnimationCurve> empty = qv::New<TarvoEngine::AnimationCurve>();
    ASSERT_FALSE(empty->get_keys().IsNull()) << "no keys reads as an empty array, never null";
    EXPECT_EQ(empty->get_keys()->Length(), 0);
}

TEST_F(ManagedCurve, KeysCrossWholeAndEvaluateThroughTheNativeCurve)
{
    // A straight line from (0, 0) to (2, 4): slope 2 at both keys.
    qv::Ref<TarvoEngine::AnimationCurve> curve =
        qv::New<TarvoEngine::AnimationCurve>(Keys({{2, 4, 2, 2}, {0, 0, 2, 2}}));
    // Both tangents equal the slope between the keys, (4 - 0) / (2 - 0) = 2, so the curve is the
    // line value = 2 * time: 0.5 gives 1 and 1.5 gives 3. Outside the keys the nearest end value
    // holds: -1 gives 0 and 9 gives 4.
    const struct
    {
        float time, value;
    } samples[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.5f, 3.0f}, {2.0f, 4.0f}, {-1.0f, 0.0f}, {9.0f, 4.0f}};
    for (const auto& s : samples)
        EXPECT_NEAR(curve->Evaluate(s.time), s.value, 1e-5f) << "at " << s.time;

    KeyArray keys = curve->get_keys();
    ASSERT_EQ(keys->Length(), 2);
    // The key at time 2 was passed first; sorting has moved it to index 1.
    EXPECT_EQ((*keys)[1].get_time(), 2.0f);
    EXPECT_EQ((*keys)[1].get_value(), 4.0f);
    EXPECT_EQ((*keys)[1].get_inTangent(), 2.0f);
    EXPECT_EQ((*keys)[1].get_outTangent(), 2.0f);
    (*keys)[1].set_value(100.0f);
    EXPECT_NEAR(curve->Evaluate(2.0f), 4.0f, 1e-5f) << "a read array is a copy";
    EXPECT_NE(curve->get_keys().get(), keys.get()) << "every read makes a fresh array";

    // A single key makes a constant: its value is returned before and after its time.
    qv::Ref<TarvoEngine::AnimationCurve> single = qv::New<TarvoEngine::AnimationCurve>(Keys({{1, 7}}));
    EXPECT_EQ(single->Evaluate(-5.0f), 7.0f);
    EXPECT_EQ(single->Evaluate(5.0f), 7.0f);

    Keyframe made{1, 2};
    EXPECT_EQ(made.get_inTangent(), 0.0f);
    EXPECT_EQ(made.get_outTangent(), 0.0f);
    // The setter has no effect on a key: the mode still reads 0 after 5 is set.
    made.set_tangentMode(5);
    EXPECT_EQ(made.get_tangentMode(), 0);
}

TEST_F(ManagedCurve, ACurveWithoutItsNativeRaisesGetRefAndFinalizingFreesOnce)
{
    // NewUninit makes the object without running a constructor, so no native curve is ever created
    // for it.
    qv::Ref<TarvoEngine::AnimationCurve> bare =
        qv::AsObject<TarvoEngine::AnimationCurve>(qv::NewUninit(&TarvoEngine::AnimationCurve::s_Type).get());
    EXPECT_EQ(Raised([&] { bare->Evaluate(0.0f); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { bare->get_length(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { bare->get_keys(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { bare->Finalize(); }), "<none>") << "freeing nothing does nothing";

    qv::Ref<TarvoEngine::AnimationCurve> curve = qv::New<TarvoEngine::AnimationCurve>(Keys({{0, 1}, {1, 2}}));
    ASSERT_NE(curve->GetNative(), nullptr);
    curve->Finalize();
    // Finalize clears the pointer along with freeing the curve. That is why a later Evaluate
    // raises, and why the second Finalize below finds nothing to free.
    EXPECT_EQ(curve->GetNative(), nullptr);
    EXPECT_EQ(Raised([&] { curve->Evaluate(0.5f); }), "NullReferenceException: GetRef") << "never the freed curve";
    curve->Finalize(); // a second finalization frees nothing (the sanitizers see a double free)
}
} // namespace
} // namespace ManagedAnimationTest
