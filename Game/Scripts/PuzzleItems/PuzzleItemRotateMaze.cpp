/*
 * Passes touches on to the token, the board or the camera, and keeps the corners' places current
 * only while the maze is awake. Start finds the parts and leaves the maze disabled; OnTouchAdded
 * enables it, and Update then refreshes the corners every frame until it can put the maze back to
 * sleep. The refresh has a fixed order: places on the board, places in the world, then coincident
 * corners. A part missing at Start sets m_Broken, which has to be tested before token or board is
 * used without a live check. Saving stores the token's segment as two corner names and a position,
 * and loading looks those names up in the list Start filled.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::PuzzleItemRotateMazeState, "", Game::Names::kPuzzleItemRotateMazeStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemRotateMaze, "", Game::Names::kPuzzleItemRotateMazeClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Rotate Maze/Puzzle Item Rotate Maze");
    t.Method<&PuzzleItemRotateMaze::Start>("Start");
    t.Method<&PuzzleItemRotateMaze::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemRotateMaze::OnTouchAdded>("OnTouchAdded");
    t.Method<&PuzzleItemRotateMaze::IsGoal>("IsGoal");
    t.Method<&PuzzleItemRotateMaze::FindCorner>("FindCorner");
}

namespace Game
{
namespace
{
// Main thread only, as every maze is.
int32_t g_MazePass = 0;
} // namespace

void PuzzleItemRotateMaze::Start()
{
    PuzzleItem::Start();
    corners = qv::New<RotateMazeCornerList>();
    get_gameObject()->GetComponentsInChildren<RotateMazeCorner>(true, corners);
    board = get_gameObject()->GetComponentInChildren<PuzzleItemRotate>(true);
    token = get_gameObject()->GetComponentInChildren<RotateMazeToken>(true);
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    // Touches are transferred and released through this receiver, so one is added where the object
    // has none.
    if (!qv::IsLive(touchReceiver.get()))
        touchReceiver = get_gameObject()->AddComponent<TouchReceiver>();
    // Neither check returns early: a maze that lacks both parts warns about both, and a part that
    // was found is still set up and disabled below.
    if (!qv::IsLive(board.get()))
    {
        m_Broken = true;
        GameDebug::AssertAndWarn(Names::kRotateMazeNoBoard, get_gameObject());
    }
    if (!qv::IsLive(token.get()))
    {
        m_Broken = true;
        GameDebug::AssertAndWarn(Names::kRotateMazeNoToken, get_gameObject());
    }
    if (qv::IsLive(token.get()))
    {
        token->SetMaze(this);
        token->set_enabled(false);
    }
    if (qv::IsLive(board.get()))
        board->set_enabled(false);
    set_enabled(false);
}

// Gets rid of a touch the maze has no use for. Without a live camera receiver the touch is
// released, not left on this receiver, whose touch count Update reads before it lets the maze
// sleep.
void PuzzleItemRotateMaze::HandToCamera(const qv::Ref<TouchInfo>& touch)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> camera = qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (!qv::IsLive(touchReceiver.get()))
        return;
    if (qv::IsLive(camera.get()))
        touchReceiver->TransferTouch(touch, camera);
    else
        touchReceiver->ReleaseTouch(touch);
}

void PuzzleItemRotateMaze::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (IsTouchSuppressed() || touch.IsNull())
        return;
    // Has to come before the raycasts, which use token and board without a live check.
    if (m_Broken)
    {
        HandToCamera(touch);
        return;
    }
    qv::Ref<TarvoEngine::Component> part;
    if (TarvoEngine::Ray ray{}; MainCameraRay(touch, ray))
    {
        TarvoEngine::RaycastHit hit{};
        qv::Ref<TarvoEngine::Collider> tokenCollider = token->get_gameObject()->GetComponent<TarvoEngine::Collider>();
        qv::Ref<TarvoEngine::Collider> boardCollider = board->get_gameObject()->GetComponent<TarvoEngine::Collider>();
        // Each collider is tested on its own, so other objects in front do not block the touch.
        // The token is asked first and wins wherever the ray meets both, even if the board is
        // nearer.
        if (qv::IsLive(tokenCollider.get()) && tokenCollider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity))
            part = token;
        else if (qv::IsLive(boardCollider.get()) && boardCollider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity))
            part = board;
    }
    qv::Ref<TouchReceiver> receiver = part.IsNull() ? nullptr : part->get_gameObject()->GetComponent<TouchReceiver>();
    // Reached when there was no camera ray, when the ray met neither part, or when the part it met
    // has no receiver of its own.
    if (!qv::IsLive(receiver.get()))
    {
        HandToCamera(touch);
        return;
    }
    // Awake before the part hears the touch, so it starts from its own started state; the corners'
    // places on the board are taken afresh.
    m_PlacesTaken = false;
    set_enabled(true);
    token->set_enabled(true);
    board->WakeUp();
    touchReceiver->TransferTouch(touch, receiver);
}

// One pass over the corners, then the test for sleep. The pass number wraps from the largest
// int32_t to 1, so it never overflows into negative numbers. The corners are refreshed before the
// test, so the last frame awake still leaves them with current places.
void PuzzleItemRotateMaze::Update()
{
    const int32_t n = corners.IsNull() ? 0 : corners->get_Count();
    // Each corner's place read once a frame (the tests read each place five times). The stamps are
    // counted over every maze, so a corner another maze remembered is never taken for one of this
    // pass.
    m_Stamp = g_MazePass = g_MazePass == std::numeric_limits<int32_t>::max() ? 1 : g_MazePass + 1;
    // The places from one matrix of the board.
    qv::Ref<TarvoEngine::Transform> frame = qv::IsLive(board.get()) ? board->get_transform() : nullptr;
    // Done once per accepted touch, as OnTouchAdded clears the flag. Later frames only need the
    // board's new matrix to carry the stored places into the world.
    if (!m_PlacesTaken)
    {
        m_PlacesTaken = true;
        const TarvoEngine::Matrix4x4 worldToBoard =
            frame.IsNull() ? TarvoEngine::Matrix4x4::get_identity() : frame->get_worldToLocalMatrix();
        for (int32_t i = 0; i < n; ++i)
            if (RotateMazeCorner* c = (*corners)[i].get(); qv::IsLive(c))
                c->TakeBoardPlace(frame, worldToBoard);
    }
    const TarvoEngine::Matrix4x4 boardToWorld =
        frame.IsNull() ? TarvoEngine::Matrix4x4::get_identity() : frame->get_localToWorldMatrix();
    for (int32_t i = 0; i < n; ++i)
        if (RotateMazeCorner* c = (*corners)[i].get(); qv::IsLive(c))
            c->Remember(m_Stamp, boardToWorld);
    // A loop of its own, because every live corner must carry this pass's stamp and place before
    // the first one looks for its neighbours.
    for (int32_t i = 0; i < n; ++i)
        if (RotateMazeCorner* c = (*corners)[i].get(); qv::IsLive(c))
            c->FindCoincidentCornersInPass(m_Stamp);
    // m_Broken is tested first because board may be null in a broken maze. A board that is still
    // enabled is still turning or held, so the corners have to keep following it.
    if (m_Broken || board->get_enabled())
        return;
    // A finger can rest on the maze or hold the token while the board is still, so the board alone
    // does not decide.
    if ((qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0) || token->IsHeld())
        return;
    set_enabled(false);
    token->set_enabled(false);
}

bool PuzzleItemRotateMaze::IsGoal(qv::Ref<RotateMazeCorner> corner)
{
    // Null is refused first, so a maze whose goalCorner is unset cannot be solved by passing null.
    // The corners are compared by identity, not by name.
    if (corner.IsNull() || corner.get() != goalCorner.get())
        return false;
    Solve();
    return true;
}

// A linear search that skips corners no longer live. A null name, which SaveState writes for a
// missing corner, finds nothing.
qv::Ref<RotateMazeCorner> PuzzleItemRotateMaze::FindCorner(qv::Ref<System::String> name)
{
    if (corners.IsNull() || name.IsNull())
        return nullptr;
    for (int32_t i = 0; i < corners->get_Count(); ++i)
    {
        const qv::Ref<RotateMazeCorner>& c = corners->get_Item(i);
        if (qv::IsLive(c.get()) && qv::StringEquals(c->get_gameObject()->get_name(), name))
            return c;
    }
    return nullptr;
}

qv::Ref<SavedState> PuzzleItemRotateMaze::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemRotateMaze::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    // The base part is already written here; without a token the segment fields are left as they
    // were.
    if (s.IsNull() || !qv::IsLive(token.get()))
        return;
    s->fromCorner = qv::IsLive(token->from.get()) ? token->from->get_gameObject()->get_name() : nullptr;
    s->toCorner = qv::IsLive(token->to.get()) ? token->to->get_gameObject()->get_name() : nullptr;
    s->position = token->GetPosition();
}

// Needs Start to have run: until then token is null and only the base part is restored.
void PuzzleItemRotateMaze::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull() || !qv::IsLive(token.get()))
        return;
    qv::Ref<RotateMazeCorner> a = FindCorner(s->fromCorner);
    qv::Ref<RotateMazeCorner> b = FindCorner(s->toCorner);
    // Both names are resolved before either end is assigned, so the token never gets one saved end
    // and one old one.
    if (a.IsNull() || b.IsNull())
    {
        GameDebug::AssertAndWarn(Names::kRotateMazeMissingCorner, get_gameObject());
        return;
    }
    token->from = a;
    token->to = b;
    float p = s->position;
    // A finite position is clamped, so 1.2 becomes 1 and -0.3 becomes 0. NaN or infinity cannot be
    // clamped usefully, and the token's present position is used instead.
    if (!std::isfinite(p) || p < 0.0f || p > 1.0f)
    {
        GameDebug::AssertAndWarn(Names::kRotateMazeBadPosition, get_gameObject());
        p = std::isfinite(p) ? TarvoEngine::Mathf::Clamp01(p) : token->GetPosition();
    }
    token->SetPosition(p);
}
} // namespace Game
