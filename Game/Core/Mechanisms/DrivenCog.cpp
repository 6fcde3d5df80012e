/*
 * Passes a move through a gear train with its sign flipped at each step. Limit asks the driven
 * elements how much of a move they allow; Move carries it out, elements first, then this cog's own
 * angle, tooth position and events. Both recurse through other cogs and share m_InChain, which
 * cuts a train that loops. Update works apart from them and eases this cog alone into mesh with
 * its partner. The position is in teeth and the transform in degrees, so a change to one needs the
 * matching change to the other.
 */
#include "Game/Core/Mechanisms/DrivenCog.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::DrivenCogState, "", Game::Names::kDrivenCogStateRecord) {}
QV_DEFINE_NESTED_DELEGATE(Game::DrivenCogPassedHomeHandler, "", "PassedHomeHandler", Game::DrivenCog)
QV_DEFINE_NESTED_DELEGATE(Game::DrivenCogFullTurnHandler, "", "FullTurnHandler", Game::DrivenCog)
QV_DEFINE_TYPE(Game::DrivenCog, "", Game::Names::kDrivenCogClass)
{
    t.Method<&DrivenCog::Start>("Start");
    t.Method<&DrivenCog::Update>("Update");
    t.Method<&DrivenCog::set_Partner>("set_Partner");
    t.Method<&DrivenCog::GetWorldAxis>("GetWorldAxis");
    t.Method<&DrivenCog::add_PassedHome>("add_PassedHome");
    t.Method<&DrivenCog::remove_PassedHome>("remove_PassedHome");
    t.Method<&DrivenCog::add_FullTurn>("add_FullTurn");
    t.Method<&DrivenCog::remove_FullTurn>("remove_FullTurn");
}

namespace Game
{
namespace
{
constexpr float kCogSmallest = std::numeric_limits<float>::denorm_min();

// Leaves the cog's part of the train however the walk ends (a handler may throw).
struct CogChainScope
{
    // Refers to the cog's own m_InChain. Build the scope only after EnterChain returned true, or a
    // nested call would clear a flag that its outer call still holds.
    bool& inChain;
    ~CogChainScope() { inChain = false; }
};
} // namespace

// Depth-first search in which only driven cogs are followed. The origin is compared before the
// recursion, because it already carries the stamp and would answer false.
bool DrivenCog::LeadsBackTo(const DrivenCog* origin, int32_t stamp)
{
    // Stops at a branch already walked, and at a loop that does not pass through the origin, which
    // would otherwise recurse forever.
    if (m_WalkStamp == stamp)
        return false;
    m_WalkStamp = stamp;
    if (drivenElements.IsNull())
        return false;
    for (int32_t i = 0; i < drivenElements->get_Count(); ++i)
    {
        qv::Ref<DrivenCog> cog = qv::As<DrivenCog>(drivenElements->get_Item(i));
        if (!qv::IsLive(cog.get()))
            continue;
        if (cog.get() == origin || cog->LeadsBackTo(origin, stamp))
        {
            m_LoopReported = true;
            return true;
        }
    }
    return false;
}

void DrivenCog::Start()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Taken before the start tooth is applied, so the fallback for an unusable rotation is the
    // pose without that turn.
    initialLocalRotation = t->get_localRotation();
    // Scene data is outside input: a loop is told here, before the first move meets it.
    static int32_t s_Searches = 0;
    if (!m_LoopReported && LeadsBackTo(this, ++s_Searches))
        Report("a gear train that leads back to this cog; the loop is cut here,");
    if (teeth <= 0)
    {
        m_BadTeeth = true;
        Report("teeth of 0 or less; the cog takes no move,");
        return;
    }
    // A start tooth of 3 on 12 teeth turns the cog by 90 degrees. The driven elements are not
    // moved along.
    Turn(startTooth * 360.0f / float(teeth));
    position = startTooth;
}

TarvoEngine::Vector3 DrivenCog::GetWorldAxis()
{
    return get_transform()->get_rotation() * localAxis;
}

void DrivenCog::Turn(float degrees)
{
    if (!std::isfinite(degrees) || degrees == 0.0f)
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const TarvoEngine::Quaternion rotation = t->get_rotation();
    const TarvoEngine::Vector3 pivot =
        t->get_position() + rotation * (TarvoEngine::Vector3{0.0f, kPivotOffset, 0.0f} * pivotScale);
    t->RotateAround(pivot, rotation * localAxis, degrees);
}

// True means the caller has taken the flag and must release it through CogChainScope; false means
// an outer call on this cog still holds it.
bool DrivenCog::EnterChain()
{
    if (!m_InChain)
    {
        m_InChain = true;
        return true;
    }
    if (!m_LoopReported)
    {
        m_LoopReported = true;
        Report("a gear train that leads back to this cog; the loop is cut here,");
    }
    return false;
}

float DrivenCog::Limit(float x)
{
    // A cog that cannot turn allows nothing, which also holds back a cog that drives it.
    if (m_BadTeeth)
        return 0.0f;
    if (!EnterChain())
        return x;
    CogChainScope scope{m_InChain};
    float result = x;
    if (!drivenElements.IsNull())
        for (int32_t i = 0; i < drivenElements->get_Count(); ++i)
            if (qv::Ref<DrivenElement> e = drivenElements->get_Item(i); IsDriving(e))
            {
                // Each element is asked about the full move and the tightest answer wins: for x =
                // 3, an element that allows -2 of the -3 brings the result down to 2.
                const float m = e->Limit(-x);
                result = x > 0.0f ? TarvoEngine::Mathf::Min(result, -m) : TarvoEngine::Mathf::Max(result, -m);
            }
    return result;
}

// With 12 teeth, 25 becomes 1, -1 becomes 11 and 24 becomes 12, since ceil takes off just enough
// turns to reach the range.
float DrivenCog::WrapTooth(float p, int32_t teeth)
{
    if (teeth <= 0 || !std::isfinite(p))
        return p;
    const double t = teeth;
    double v = p;
    if (v > t)
        v -= std::ceil((v - t) / t) * t;
    else if (v < 0.0)
        v += std::ceil(-v / t) * t;
    // The division may round a whole turn either way at the ends.
    if (v > t)
        v -= t;
    else if (v < 0.0)
        v += t;
    return float(v < 0.0 ? 0.0 : v > t ? t : v);
}

void DrivenCog::Move(float x)
{
    if (m_BadTeeth || !std::isfinite(x))
        return;
    if (!EnterChain())
        return;
    {
        // The scope closes before the events are raised, so a handler may move this cog again
        // without that being taken for a loop.
        CogChainScope scope{m_InChain};
        if (!drivenElements.IsNull())
            for (int32_t i = 0; i < drivenElements->get_Count(); ++i)
                if (qv::Ref<DrivenElement> e = drivenElements->get_Item(i); IsDriving(e))
                    e->Move(-x);
    }
    position += x;
    Turn(x * 360.0f / float(teeth));
    position = WrapTooth(position, teeth);
    // Tooth 0 and tooth `teeth` are the same place, so both ends count: with 12 teeth and a
    // tolerance of 0.5, 0.3 and 11.8 both raise it.
    if (HasSubscribers(PassedHome) && (position < homeTolerance || position > float(teeth) - homeTolerance))
        RaiseEvent(PassedHome, this);
    // A change of direction starts the count again from this move: 5 followed by -2 leaves -2, not
    // 3.
    if (TarvoEngine::Mathf::Sign(accumulatedTurn) == TarvoEngine::Mathf::Sign(x))
        accumulatedTurn += x;
    else
        accumulatedTurn = x;
    if (std::fabs(accumulatedTurn) >= fullTurnCount)
    {
        // Reset before the event, so a move made by a handler counts from zero. Teeth beyond
        // fullTurnCount are dropped, not carried over.
        accumulatedTurn = 0.0f;
        RaiseEvent(FullTurn, this);
    }
}

void DrivenCog::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > kCogSmallest) || m_BadTeeth || !qv::IsLive(partner.get()))
        return;
    const float other = partner->position;
    // In mesh, the fractions of the two positions add up to a whole tooth. Positions 3.25 and 7.5
    // give an error that the loops below bring to 0.25, and 7.75 then meshes with 3.25.
    float e = -(other - float(qv::FloatToInt32(other))) - (position - float(qv::FloatToInt32(position)));
    // An infinite error would never leave the loops below.
    if (!std::isfinite(e))
        return;
    while (e > 0.5f)
        e -= 1.0f;
    while (e < -0.5f)
        e += 1.0f;
    const float needed = e * 360.0f / float(teeth);
    const float step = snapSpeed * dt;
    float turn;
    // An error of 0.25 on 12 teeth needs 7.5 degrees; at speed 80 and a frame of 0.05 s the step
    // is 4, so the partner is kept for the next frame.
    if (step > std::fabs(needed))
    {
        partner = nullptr;
        turn = needed;
    }
    else
        turn = step * TarvoEngine::Mathf::Sign(needed);
    Turn(turn);
    position += turn * float(teeth) / 360.0f;
}

qv::Ref<SavedState> DrivenCog::CreateState()
{
    return qv::New<State>();
}

void DrivenCog::SaveState(qv::Ref<SavedState> record)
{
    DrivenElement::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    TarvoEngine::Quaternion rotation = t->get_localRotation();
    // Repairs the live cog as well as the record, so play continues from the same values that are
    // saved.
    if (!MathUtil::IsUsableRotation(rotation))
    {
        Report("a local rotation that is not finite; the initial one is restored and saved");
        rotation = initialLocalRotation;
        t->set_localRotation(rotation);
    }
    if (!std::isfinite(position))
    {
        Report("a position that is not finite; 0 is saved");
        position = 0.0f;
    }
    if (!std::isfinite(accumulatedTurn))
    {
        Report("an accumulated turn that is not finite; 0 is saved");
        accumulatedTurn = 0.0f;
    }
    s->localRotation = rotation;
    s->position = position;
    s->accumulatedTurn = accumulatedTurn;
}

void DrivenCog::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    DrivenElement::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    TarvoEngine::Quaternion rotation = s->localRotation;
    if (!MathUtil::IsUsableRotation(rotation))
    {
        Report("a saved local rotation that is not finite; the initial one is loaded");
        rotation = initialLocalRotation;
    }
    float loaded = s->position;
    if (!std::isfinite(loaded))
    {
        Report("a saved position that is not finite; 0 is loaded");
        loaded = 0.0f;
    }
    if (std::isfinite(s->accumulatedTurn))
        accumulatedTurn = s->accumulatedTurn;
    else
        Report("a saved accumulated turn that is not finite; the current one is kept");
    // The pose is set directly and not through Move, so loading raises no events and pushes no
    // driven elements.
    get_transform()->set_localRotation(rotation);
    position = loaded;
}
} // namespace Game
