/*
 * Gives each engine query node its designer name and menu path, then implements its In as a plain
 * read of engine state written into reference parameters. No In stores anything on its node, so
 * two calls share no state and need no order. The one thing kept between calls is a sorted
 * key-code table, built from the enumeration's reflected entries the first time the pressed-key
 * node runs and only read afterwards.
 */
#include "Game/VisualScripting/Nodes/EngineQueryNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <vector>

// clang-format off
#define GAME_ENGINE_QUERY_NODE_META_(X) \
    X(GetAnimationsNode, "Get Animations", "Actions/Animation") \
    X(GetAnimationStateNode, "Get Animation State", "Actions/Animation") \
    X(GetAudioClipInfoNode, "Get AudioClip Info", "Actions/Audio") \
    X(GetAxisNode, "Get Axis", "Actions/Events/Filters") \
    X(GetButtonNode, "Get Button", "Actions/Events/Filters") \
    X(GetDeltaTimeNode, "Get Delta Time", "Actions/Time") \
    X(GetGameTimeNode, "Get Game Time", "Actions/Time") \
    X(GetDeviceInfoNode, "Get Device Info", "Actions/Application") \
    X(GetGravityNode, "Get Gravity", "Actions/Physics") \
    X(GetGravity2DNode, "Get Gravity (2D)", "Actions/Physics (2D)") \
    X(GetPressedKeyCodeNode, "Get Pressed KeyCode", "Actions/Variables/KeyCode")
// clang-format on
#define GAME_DEFINE_ENGINE_QUERY_NODE_(Name, Friendly, Path)                                                           \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// Each row expands to one type definition whose body hands the row's name and path to
// DescribeNode. The expansion stands at global scope because the macro spells the class as
// Game::Name.
GAME_ENGINE_QUERY_NODE_META_(GAME_DEFINE_ENGINE_QUERY_NODE_)
#undef GAME_DEFINE_ENGINE_QUERY_NODE_
#undef GAME_ENGINE_QUERY_NODE_META_

namespace Game
{
using System::String;
using TarvoEngine::Animation;
using TarvoEngine::AnimationState;

// Takes one of three routes: no component, no filter, or a filter matched as a substring of the
// state names. With states Walk, Run and RunFast, the filter Run gives a list of two, Run and
// RunFast, in state order.
void GetAnimationsNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<String> filter,
                           qv::Ref<qv::Array<qv::Ref<String>>>& animations)
{
    qv::Ref<Animation> component =
        qv::Cast<Animation>(target->GetComponent(String::FromUtf8(kLegacyAnimationTypeName)));
    if (!component)
    {
        // The length is 1 rather than 0, so a graph that reads element 0 still finds a string.
        animations = qv::Array<qv::Ref<String>>::New(1);
        animations->Data()[0] = String::Empty();
        return;
    }
    // Counted once; it bounds both filter passes and guards the index in the unfiltered loop.
    const int32_t states = component->GetStateCount();
    if (String::IsNullOrEmpty(filter))
    {
        // One entry per clip, named by the states in order; a clip without a state reads as empty
        // rather than null, which a later string node would fail on.
        const int32_t clips = component->GetClipCount();
        animations = qv::Array<qv::Ref<String>>::New(clips);
        // The clip count sets the length, so with 3 clips and 2 states the last entry is empty,
        // and states beyond the clip count are left out.
        for (int32_t i = 0; i < clips; ++i)
            animations->Data()[i] = i < states ? component->GetStateAtIndex(i)->get_name() : String::Empty();
        return;
    }
    // The array's length is fixed when it is created, so a first pass counts the matches, each
    // Contains adding 0 or 1, and a second pass fills the array.
    int32_t matches = 0;
    for (int32_t i = 0; i < states; ++i)
        matches += component->GetStateAtIndex(i)->get_name()->Contains(filter);
    animations = qv::Array<qv::Ref<String>>::New(matches);
    int32_t at = 0;
    // The test on at ends the walk once the last match is stored and keeps each write inside the
    // array.
    for (int32_t i = 0; i < states && at < matches; ++i)
        if (qv::Ref<String> name = component->GetStateAtIndex(i)->get_name(); name->Contains(filter))
            animations->Data()[at++] = name;
}

void GetAnimationStateNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<String> animation, float& blendWeight,
                               float& normalizedPosition, float& length, float& speedFactor, int32_t& layer,
                               TarvoEngine::WrapMode& wrapMode)
{
    // Each output looks the state up again; any missing link raises NullReferenceException.
    auto state = [&] { return target->GetComponent<Animation>()->get_Item(animation); };
    // The first lookup runs before any output is written, so a missing link leaves all six outputs
    // as they were.
    blendWeight = state()->get_weight();
    normalizedPosition = state()->get_normalizedTime();
    length = state()->get_length();
    speedFactor = state()->get_speed();
    layer = state()->get_layer();
    wrapMode = state()->get_wrapMode();
}

void GetAudioClipInfoNode::In(qv::Ref<TarvoEngine::AudioClip> target, float& length, int32_t& samples,
                              int32_t& channels, int32_t& frequency, bool& isReady)
{
    length = target->get_length();
    samples = target->get_samples();
    channels = target->get_channels();
    frequency = target->get_frequency();
    // Any load state other than Loaded reads as not ready.
    isReady = target->get_loadState() == TarvoEngine::AudioClipLoadState::Loaded;
}

void GetAxisNode::In(qv::Ref<String> axisName, float& result, float& rawResult)
{
    result = TarvoEngine::Input::GetAxis(axisName);
    rawResult = TarvoEngine::Input::GetAxisRaw(axisName);
}

void GetButtonNode::In(qv::Ref<String> buttonName, bool& result)
{
    result = TarvoEngine::Input::GetButton(buttonName);
}

void GetDeltaTimeNode::In(float& deltaTime, float& smoothDeltaTime, float& fixedDeltaTime)
{
    deltaTime = TarvoEngine::Time::get_deltaTime();
    smoothDeltaTime = TarvoEngine::Time::get_smoothDeltaTime();
    fixedDeltaTime = TarvoEngine::Time::get_fixedDeltaTime();
}

void GetGameTimeNode::In(float& timeScale, float& fixedTimestep, float& maxAllowedTimestep)
{
    timeScale = TarvoEngine::Time::get_timeScale();
    // The same engine value that GetDeltaTimeNode gives out as fixedDeltaTime.
    fixedTimestep = TarvoEngine::Time::get_fixedDeltaTime();
    maxAllowedTimestep = TarvoEngine::Time::get_maximumDeltaTime();
}

void GetDeviceInfoNode::In(qv::Ref<String>& model, qv::Ref<String>& name)
{
    model = TarvoEngine::SystemInfo::get_deviceModel();
    name = TarvoEngine::SystemInfo::get_deviceName();
}

void GetGravityNode::In(TarvoEngine::Vector3& gravity)
{
    gravity = TarvoEngine::Physics::get_gravity();
}

void GetGravity2DNode::In(TarvoEngine::Vector2& gravity)
{
    gravity = TarvoEngine::Physics2D::get_gravity();
}

namespace
{
// The key-code enumeration once: its values above 0 ascending (the first name of a value kept) as
// plain integers beside their names, and the name of 0, so a call walks a compact array and
// allocates only its name text.
struct KeyCodeWalk
{
    std::vector<int32_t> values;
    // Index i here belongs to index i in values, so the two must grow together. The pointers are
    // borrowed from the type's enum entries, not copies of the text.
    std::vector<const char*> names;
    // Stays "0" when the enumeration has no entry of value 0.
    const char* noneName = "0";
};

// The table is a function-local static, so it is built once on the first call and the returned
// reference stays valid for later calls.
const KeyCodeWalk& KeyCodesAscending()
{
    static const KeyCodeWalk walk = []
    {
        const qv::TypeInfo* type = qv::TypeOf<TarvoEngine::KeyCode>();
        // Comes before the entries are copied, since that one copy is all the table will ever see.
        qv::EnsureDescribed(type);
        // A copy is sorted, which leaves the type's own entry order untouched.
        std::vector<qv::EnumEntry> sorted(type->enumEntries.begin(), type->enumEntries.end());
        // A stable sort keeps equal values in their listed order. Entries A=5, B=3, C=5 become B,
        // A, C, so A is the name kept for 5.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const qv::EnumEntry& a, const qv::EnumEntry& b) { return a.value < b.value; });
        KeyCodeWalk w;
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            // Sorting has put equal values side by side, so comparing with the previous entry
            // finds every duplicate.
            if (i > 0 && sorted[i].value == sorted[i - 1].value)
                continue;
            // Negative values fit neither branch and are dropped.
            if (sorted[i].value == 0)
                w.noneName = sorted[i].name;
            else if (sorted[i].value > 0)
            {
                w.values.push_back(int32_t(sorted[i].value));
                w.names.push_back(sorted[i].name);
            }
        }
        return w;
    }();
    return walk;
}
} // namespace

// Asks the engine about one key after another and stops at the first one held. With keys 32 and 97
// both down the result is 32, whichever was pressed first.
void GetPressedKeyCodeNode::In(TarvoEngine::KeyCode& keyCode, qv::Ref<String>& keyName)
{
    // Key 0 is never held (the engine answers false for it), so the walk starts above it.
    const KeyCodeWalk& walk = KeyCodesAscending();
    const size_t count = walk.values.size();
    size_t i = 0;
    while (i < count && !TarvoEngine::Input::GetKey(TarvoEngine::KeyCode(walk.values[i])))
        ++i;
    // An i equal to count means the walk ended without a held key; both outputs test it before
    // indexing the table.
    keyCode = i < count ? TarvoEngine::KeyCode(walk.values[i]) : TarvoEngine::KeyCode::None;
    keyName = String::FromUtf8(i < count ? walk.names[i] : walk.noneName);
}
} // namespace Game
