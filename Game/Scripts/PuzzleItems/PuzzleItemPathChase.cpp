/*
 * Runs a chase in turns over linked path points: the player slides a token to a new point, then
 * the chaser moves one link. If both stand on the same point, both walk back to where they began.
 * chaseState drives it: 0 waits for the player, 1 moves the chaser and 2 walks both home.
 * OnSlidOverPoint starts a turn and Update carries it on frame by frame, holding the player's
 * slider and keeping the gate busy in states 1 and 2. currentPoint and chaserPoint are the logical
 * places and change only on arrival, while the tokens move between them.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPathChase.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <utility>

QV_DEFINE_TYPE(Game::PuzzleItemPathChaseState, "", Game::Names::kPuzzleItemPathChaseStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemPathChase, "", Game::Names::kPuzzleItemPathChaseClass)
{
    t.Method<&PuzzleItemPathChase::Start>("Start");
    t.Method<&PuzzleItemPathChase::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPathChase::HoldSlider>("HoldSlider");
    t.Method<&PuzzleItemPathChase::ResetChase>("ResetChase");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Doesn't check the point; the caller must pass a live one.
Vector3 ChasePointAt(const qv::Ref<PathPoint>& point)
{
    return point->get_transform()->get_position();
}

int32_t ChaseLinkCount(const qv::Ref<PathPoint>& point)
{
    // A dead point and a null list both read as no links. Single entries can still be dead, so the
    // loops over them test each one.
    return !qv::IsLive(point.get()) || point->Neighbours.IsNull() ? 0 : point->Neighbours->get_Count();
}

bool ChaseListHolds(const qv::Ref<PathPointList>& list, const PathPoint* point)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).get() == point)
            return true;
    return false;
}

// Toward the point at `speed` for one frame; true (standing on it) on arrival.
bool ChaseStepTowards(const qv::Ref<TarvoEngine::Transform>& token, Vector3 point, float speed, float dt)
{
    const Vector3 d = point - token->get_position();
    const float reach = speed * dt;
    // Landing exactly on the point prevents overshoot: at speed 2 and a frame of 0.02 the reach is
    // 0.04, so a token 0.03 away arrives and one 0.1 away is left with 0.06. The test is strict,
    // so a frame of time 0 never arrives.
    if (d.get_magnitude() < reach)
    {
        token->set_position(point);
        return true;
    }
    const Vector3 after = token->get_position() + d.get_normalized() * reach;
    // A step that isn't finite is dropped and the token stays where it is.
    if (TarvoEngine::IsFinite(after))
        token->set_position(after);
    return false;
}
} // namespace

void PuzzleItemPathChase::Start()
{
    PuzzleItemPathSlider::Start();
    chaseState = 0;
    m_SliderLeft = qv::New<PathPointList>();
    m_ChaserLeft = qv::New<PathPointList>();
    // If pathSlider is of another type this is null, and the checks below report it as a missing
    // mover.
    slider = qv::As<EndSnappingMover>(pathSlider);
    const struct
    {
        bool missing;
        const char* text;
    } checks[] = {{!qv::IsLive(currentPoint.get()), Names::kPathChaseNoCurrentPoint},
                  {!qv::IsLive(chaserPoint.get()), Names::kPathChaseNoChaserPoint},
                  {!qv::IsLive(chaser.get()), Names::kPathChaseNoChaser},
                  {!qv::IsLive(gatePoint.get()), Names::kPathChaseNoGatePoint},
                  {!qv::IsLive(slider.get()), Names::kPathChaseNoMover}};
    // Goes through the whole list before giving up, so that each missing reference gets its own
    // warning. solutionPoint isn't in the list: it may be absent and is tested where it is used.
    for (const auto& check : checks)
        if (check.missing)
        {
            m_Broken = true;
            GameDebug::AssertAndWarn(check.text, get_gameObject());
        }
    // Remembers the starting points, since both fields change during play; WalkHome leads back to
    // these.
    chaserHome = chaserPoint;
    sliderHome = currentPoint;
    moveSource = SoundPool::AddLoopSource(get_gameObject(), moveSound);
    for (auto [clip, source] : {std::pair{solutionSound, &solutionSource}, std::pair{caughtSound, &caughtSource}})
        if (!clip.IsNull())
        {
            *source = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
            (*source)->set_clip(clip);
            (*source)->set_loop(false);
            (*source)->set_playOnAwake(false);
        }
    returnSource = SoundPool::AddLoopSource(get_gameObject(), returnSound);
    if (m_Broken)
    {
        // Must leave before the slider is used below, as it may be the missing part.
        set_enabled(false);
        return;
    }
    m_SliderVisibility = slider->get_gameObject()->GetComponent<VisibilityController>();
}

void PuzzleItemPathChase::PlaySource(const qv::Ref<TarvoEngine::AudioSource>& source)
{
    if (qv::IsLive(source.get()))
        source->Play();
}

void PuzzleItemPathChase::StopSource(const qv::Ref<TarvoEngine::AudioSource>& source)
{
    if (qv::IsLive(source.get()) && source->get_isPlaying())
        source->Stop();
}

void PuzzleItemPathChase::HoldSlider()
{
    if (qv::IsLive(slider.get()))
        slider->SnapDisabled = true;
}

void PuzzleItemPathChase::SetGateBusy(bool busy)
{
    if (qv::IsLive(gatePoint.get()))
        gatePoint->busy = busy;
}

void PuzzleItemPathChase::ResetChase()
{
    // Ends the current phase without moving anything: both tokens and their points stay as they
    // are.
    chaseState = 0;
    SetGateBusy(false);
}

void PuzzleItemPathChase::OnSlidOverPoint(qv::Ref<PathPoint> point)
{
    PuzzleItemPathSlider::OnSlidOverPoint(point);
    // During a chaser step or a walk home the point is ignored altogether. WalkHome moves
    // currentPoint itself and would be misled by a change from here.
    if (m_Broken || chaseState != 0 || !qv::IsLive(point.get()))
        return;
    if (point.get() != currentPoint.get())
    {
        // Tested before the solution, so running into the chaser on the solution point still
        // counts as caught.
        if (point.get() == chaserPoint.get())
            Caught();
        else if (qv::IsLive(solutionPoint.get()) && point.get() == solutionPoint.get())
        {
            // Reaching the solution gives the chaser no turn.
            PlaySource(solutionSource);
            HoldSlider();
        }
        else
        {
            if (qv::Ref<PathGatePoint> gate = qv::As<PathGatePoint>(point); !gate.IsNull())
                gate->occupant = slider->get_gameObject();
            StartChaserMove();
        }
    }
    // Assigned last because the tests above need the old point. After a catch it is the place
    // where the walk home begins.
    currentPoint = point;
}

void PuzzleItemPathChase::StartChaserMove()
{
    GameDebug::AssertWithContext(chaseState == 0, System::String::FromUtf8(Names::kPathChaseMoveNotIdle), this);
    HoldSlider();
    SetGateBusy(true);
    chaseState = 1;
    PlaySource(moveSource);
    if (qv::IsLive(chaserAnimation.get()) && !chaserAnimation->get_isPlaying())
        chaserAnimation->Play();
}

void PuzzleItemPathChase::EndChaserMove()
{
    GameDebug::AssertWithContext(chaseState == 1, System::String::FromUtf8(Names::kPathChaseMoveEndNotMoving), this);
    StopSource(moveSource);
    chaseState = 0;
    SetGateBusy(false);
}

void PuzzleItemPathChase::Caught()
{
    chaseState = 2;
    // Points left over from an earlier walk would look like a loop to WalkHome and make it jump
    // home at once.
    m_SliderLeft->Clear();
    m_ChaserLeft->Clear();
    PlaySource(caughtSource);
    PlaySource(returnSource);
}

float PuzzleItemPathChase::CandidateCost(Vector3 candidate)
{
    const Vector3 player = ChasePointAt(currentPoint);
    // Without a solution point the goal is the player's own place, so the direction is zero and
    // the cost is just the distance times behindWeight.
    const Vector3 goal = qv::IsLive(solutionPoint.get()) ? solutionPoint->get_transform()->get_position() : player;
    const Vector3 dir = (goal - player).get_normalized();
    // On the solution point there is no ahead: every candidate counts as behind.
    const Vector3 side =
        dir.get_sqrMagnitude() == 0.0f ? Vector3{1, 0, 0} : Vector3::Cross(dir, Vector3::get_up()).get_normalized();
    const Vector3 r = candidate - player;
    // Lower is better, which favours points between the player and the goal. Take the player at
    // the origin, the goal at (0, 0, 5), aheadWeight 2 and behindWeight 3: (0, 0, 2) costs 2, (1,
    // 0, 2) costs about 2.24 + 2 = 4.24, and (0, 0, -2) costs 6.
    if (Vector3::Dot(r, dir) > 0.0f)
        return r.get_magnitude() + std::fabs(Vector3::Dot(r, side)) * aheadWeight;
    return r.get_magnitude() * behindWeight;
}

qv::Ref<PathPoint> PuzzleItemPathChase::ChooseChaserStep()
{
    const int32_t n = ChaseLinkCount(chaserPoint);
    qv::Ref<PathPoint> pick;
    float best = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<PathPoint> v = chaserPoint->Neighbours->get_Item(i);
        if (!qv::IsLive(v.get()))
            continue;
        // A link to the player's point wins whatever the costs, since stepping there catches the
        // player.
        if (v.get() == currentPoint.get())
            return v;
        const float cost = CandidateCost(ChasePointAt(v));
        // The strict comparison leaves a tie with the earlier link. With no live link the result
        // is null.
        if (pick.IsNull() || cost < best)
        {
            pick = v;
            best = cost;
        }
    }
    return pick;
}

void PuzzleItemPathChase::Update()
{
    if (m_Broken)
        return;
    // LoadState changes only the points; the tokens are put on them here, before this frame's
    // steps read their positions.
    if (repositionPending)
    {
        slider->get_transform()->set_position(ChasePointAt(currentPoint));
        chaser->get_transform()->set_position(ChasePointAt(chaserPoint));
        repositionPending = false;
    }
    if (qv::IsLive(chaserAnimation.get()) && chaserAnimation->get_isPlaying() && qv::IsLive(viewRefresher.get()))
        viewRefresher->RenderCamera();
    // While the slider is hidden the chase pauses, and it goes on from the same state once it is
    // visible.
    if (qv::IsLive(m_SliderVisibility.get()) && !m_SliderVisibility->get_IsVisible())
    {
        HoldSlider();
        return;
    }
    if (solved)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    switch (chaseState)
    {
    case 0:
        UpdateIdle();
        break;
    case 1:
        HoldSlider();
        // Chosen again every frame. The choice holds during a step because neither currentPoint
        // nor chaserPoint changes before arrival, as long as the links, places and weights stay
        // the same.
        if (qv::Ref<PathPoint> next = ChooseChaserStep(); !next.IsNull())
        {
            if (ChaseStepTowards(chaser->get_transform(), ChasePointAt(next), chaserSpeed, dt))
            {
                // If this is the player's point, the catch is noticed by UpdateIdle in the next
                // running frame.
                chaserPoint = next;
                EndChaserMove();
            }
        }
        else
            // A chaser whose point lost every connection would hold the player's token for ever.
            EndChaserMove();
        // EndChaserMove may just have cleared the flag; the gate stays busy until UpdateIdle
        // decides in a later frame.
        SetGateBusy(true);
        break;
    default:
        UpdateReturning(dt);
        break;
    }
}

void PuzzleItemPathChase::UpdateIdle()
{
    if (chaserPoint.get() == currentPoint.get())
    {
        Caught();
        HoldSlider();
        return;
    }
    // Frees the slider after a chaser step or a walk home. A chaser without links can't take a
    // turn, so the player is held too.
    slider->SnapDisabled = ChaseLinkCount(chaserPoint) == 0;
    if (currentPoint.get() == gatePoint.get())
    {
        const float distance = (slider->get_transform()->get_position() - ChasePointAt(gatePoint)).get_magnitude();
        // currentPoint can already be the gate while the token is still on its way; the occupant
        // is set only once the token is close enough.
        if (distance < slider->ArriveDistance)
            gatePoint->occupant = slider->get_gameObject();
    }
    else
        gatePoint->occupant = chaserPoint.get() == gatePoint.get() ? chaser : nullptr;
    SetGateBusy(slider->HasGateEnd() && slider->get_Snapping());
}

// Moves one token towards home by always taking the link that ends nearest to it, and returns true
// once it is there. `at` is the caller's own field and moves on at each arrival; `left` collects
// the points passed.
bool PuzzleItemPathChase::WalkHome(const qv::Ref<TarvoEngine::Transform>& token, qv::Ref<PathPoint>& at,
                                   const qv::Ref<PathPoint>& home, const qv::Ref<PathPointList>& left, float dt)
{
    if (at.get() == home.get())
        return true;
    const Vector3 homeAt = ChasePointAt(home);
    qv::Ref<PathPoint> next;
    float best = 0.0f;
    for (int32_t i = 0, n = ChaseLinkCount(at); i < n; ++i)
    {
        qv::Ref<PathPoint> v = at->Neighbours->get_Item(i);
        if (!qv::IsLive(v.get()))
            continue;
        const float d = (ChasePointAt(v) - homeAt).get_magnitude();
        if (next.IsNull() || d < best)
        {
            next = v;
            best = d;
        }
    }
    // The nearest connection can lead into a dead end nearer home and back, or there is none: the
    // input would stay held for ever.
    if (next.IsNull() || ChaseListHolds(left, next.get()))
    {
        GameDebug::AssertAndWarn(Names::kPathChaseWalkStuck, get_gameObject());
        token->set_position(homeAt);
        at = home;
        return true;
    }
    if (!ChaseStepTowards(token, ChasePointAt(next), returnSpeed, dt))
        return false;
    left->Add(at);
    at = next;
    return at.get() == home.get();
}

void PuzzleItemPathChase::UpdateReturning(float dt)
{
    HoldSlider();
    SetGateBusy(true);
    // Both calls are made before either result is tested, so the tokens walk at the same time;
    // joined by && the chaser would wait until the player's token was home.
    const bool sliderIn = WalkHome(slider->get_transform(), currentPoint, sliderHome, m_SliderLeft, dt);
    const bool chaserIn = WalkHome(chaser->get_transform(), chaserPoint, chaserHome, m_ChaserLeft, dt);
    if (!sliderIn || !chaserIn)
        return;
    // currentPoint is the home point by now, so the mover is attached where its token stands.
    slider->AttachToPoint(currentPoint);
    chaseState = 0;
    StopSource(returnSource);
}

qv::Ref<SavedState> PuzzleItemPathChase::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemPathChase::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemPathSlider::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Points are stored by path and the tokens' positions are not, so a chaser saved in mid-step
    // begins that step again from chaserPoint.
    s->currentPoint = SaveKey::GetPath(currentPoint);
    s->chaserPoint = SaveKey::GetPath(chaserPoint);
    s->chaseState = chaseState;
}

void PuzzleItemPathChase::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemPathSlider::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    for (auto [key, point] : {std::pair{s->currentPoint, &currentPoint}, std::pair{s->chaserPoint, &chaserPoint}})
    {
        qv::Ref<PathPoint> found = qv::As<PathPoint>(SaveKey::FindByPath(key));
        // A point that can't be found leaves the current one in place instead of a null that later
        // steps would use.
        if (qv::IsLive(found.get()))
            *point = found;
        else
            GameDebug::AssertAndWarn(Names::kPathChaseLostPoint, get_gameObject());
    }
    chaseState = s->chaseState;
    if (chaseState < 0 || chaseState > 2)
    {
        GameDebug::AssertAndWarn(Names::kPathChaseBadState, get_gameObject());
        // A number out of range goes to the nearer end: -1 becomes 0, and 5 becomes 2, which walks
        // both tokens home.
        chaseState = chaseState < 0 ? 0 : 2;
    }
    repositionPending = true;
}
} // namespace Game
