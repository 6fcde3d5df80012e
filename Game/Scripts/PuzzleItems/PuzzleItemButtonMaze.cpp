/*
 * Collects pressed tiles into a path, then plays that path back as a chain of tile turns that ends
 * in a solve or a full undo. OnTilePressed grows the path, OnEnterPressed starts at its second
 * tile, and each completion made by WalkStep starts the next turn. The forward part ends once the
 * flips have stopped and the token has arrived. OnTokenArrived then solves, or runs
 * OnTileReturned, OnWalkUndone and OnResetDone in that order. The chain shares `step`, the
 * position in the path, and `walk`, the number that tells a current completion from a stale one.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemButtonMaze.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemButtonMazeState, Game::PuzzleItemButtonMaze, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemButtonMaze, "", "PuzzleItemButtonMaze")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Button Maze/Puzzle Item Button Maze");
    // The press, plate and arrival handlers are not listed here, because Start hands them out as
    // delegates.
    t.Method<&PuzzleItemButtonMaze::Start>("Start");
    t.Method<&PuzzleItemButtonMaze::SetPuzzle>("SetPuzzle");
    t.Method<&PuzzleItemButtonMaze::StartHint>("StartHint");
    t.Method<&PuzzleItemButtonMaze::RevealSequenceA>("RevealSequenceA");
    t.Method<&PuzzleItemButtonMaze::RevealSequenceB>("RevealSequenceB");
    t.Method<&PuzzleItemButtonMaze::add_TilesRevealed>("add_TilesRevealed");
    t.Method<&PuzzleItemButtonMaze::remove_TilesRevealed>("remove_TilesRevealed");
}

namespace Game
{
namespace
{
// Gives null for a tile that is not live as well as for a missing one, so callers need only test
// IsNull().
qv::Ref<TurnToken> TileOn(const qv::Ref<TarvoEngine::GameObject>& go)
{
    if (!qv::IsLive(go.get()))
        return nullptr;
    qv::Ref<TurnToken> tile = go->GetComponent<TurnToken>();
    return qv::IsLive(tile.get()) ? tile : nullptr;
}

qv::Ref<TarvoEngine::GameObject> FindNamed(const qv::Ref<System::String>& name)
{
    if (System::String::IsNullOrEmpty(name))
        return nullptr;
    return TarvoEngine::GameObject::Find(name);
}

// A part that is not live gives a null name, which FindNamed later turns into "not found" without
// searching.
qv::Ref<System::String> NameOf(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name() : nullptr;
}
} // namespace

void PuzzleItemButtonMaze::Start()
{
    PuzzleItem::Start();
    if (buttons.IsNull() || buttons->Length() == 0)
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: no tiles on ");
    if (!qv::IsLive(startButton.get()))
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: no start tile on ");
    if (!qv::IsLive(enterButton.get()))
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: no enter plate on ");
    if (!qv::IsLive(solution.get()))
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: no solution on ");
    // The path is seeded before the callbacks are hooked, so the first press already finds the
    // start tile as the path's end.
    ResetPath();

    qv::Ref<PuzzleItemButtonMaze> self = this;
    // One delegate serves every tile; the tile passes itself in, so the handler knows which one
    // was pressed.
    qv::Ref<TurnToken::PressHandler> press = qv::MakeDelegateFromLambda<TurnToken::PressHandler>(
        [self](qv::Ref<TurnToken> tile, bool& stayDown) { self->OnTilePressed(tile, stayDown); });
    for (int32_t i = 0; !buttons.IsNull() && i < buttons->Length(); ++i)
    {
        qv::Ref<TurnToken> tile = buttons->Data()[i];
        if (qv::IsLive(tile.get()))
            tile->SetPressHandler(press);
        else
            GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: an empty tile entry is skipped on ");
    }
    // Combine adds to the handlers the plate already has instead of replacing them. The same goes
    // for the token's arrival below.
    if (qv::IsLive(enterButton.get()))
        enterButton->pressed = qv::Combine<MechanismCallback>(
            enterButton->pressed, qv::MakeDelegateFromLambda<MechanismCallback>([self] { self->OnEnterPressed(); }));
    if (qv::IsLive(token.get()))
        token->arrived = qv::Combine<MechanismCallback>(
            token->arrived, qv::MakeDelegateFromLambda<MechanismCallback>([self] { self->OnTokenArrived(); }));
}

void PuzzleItemButtonMaze::ResetPath()
{
    path = qv::New<TurnTokenList>();
    if (qv::IsLive(startButton.get()))
        path->Add(startButton);
}

qv::Ref<TurnToken> PuzzleItemButtonMaze::TileAt(int32_t index) const
{
    // An index outside the path gives null rather than failing, so the walk's steps can ask for a
    // tile first and check it afterwards.
    return index >= 0 && index < get_PathCount() ? path->get_Item(index) : nullptr;
}

void PuzzleItemButtonMaze::SetPartsState(int32_t newState)
{
    for (int32_t i = 0; !buttons.IsNull() && i < buttons->Length(); ++i)
        if (qv::Ref<TurnToken> tile = buttons->Data()[i]; qv::IsLive(tile.get()))
            tile->SetState(newState);
    if (qv::IsLive(enterButton.get()))
        enterButton->SetState(newState);
}

void PuzzleItemButtonMaze::OnStateChanged(int32_t newState)
{
    SetPartsState(newState);
}

void PuzzleItemButtonMaze::SetPuzzle(qv::Ref<TarvoEngine::GameObject> solutionObject,
                                     qv::Ref<TarvoEngine::GameObject> startObject)
{
    qv::Ref<LinkSet> newSolution = qv::IsLive(solutionObject.get()) ? solutionObject->GetComponent<LinkSet>() : nullptr;
    qv::Ref<TurnToken> newStart = TileOn(startObject);
    if (!qv::IsLive(newSolution.get()))
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: SetPuzzle without a solution component, on ");
    if (newStart.IsNull())
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: SetPuzzle without a start tile component, on ");
    // Both or neither: a new solution paired with the old start tile could not describe one
    // puzzle. The reset below runs in either case.
    if (qv::IsLive(newSolution.get()) && !newStart.IsNull())
    {
        solution = newSolution;
        startButton = newStart;
    }
    // Whatever the walk in progress still sends back belongs to the old puzzle.
    ++walk;
    walking = false;
    // Has to follow the change of startButton, because the new path is seeded from it.
    ResetPath();
    if (qv::IsLive(startButton.get()))
        startButton->startsTurned = true;
    SetPartsState(2);
    Unsolve();
    hintActive = true;
}

void PuzzleItemButtonMaze::StartHint()
{
    if (!hintActive || !qv::IsLive(startButton.get()) || startButton->neighbours.IsNull())
        return;
    // Pulses just the neighbours that can be pressed now. They stop when OnTilePressed sees one of
    // the start's neighbours pressed, which also ends the hint until SetPuzzle or a loaded record
    // brings it back.
    for (int32_t i = 0; i < startButton->neighbours->Length(); ++i)
        if (qv::Ref<TurnToken> tile = TileOn(startButton->neighbours->Data()[i]); !tile.IsNull() && tile->CanPress())
            tile->SetPulsing(true);
}

void PuzzleItemButtonMaze::OnTilePressed(qv::Ref<TurnToken> tile, bool& stayDown)
{
    stayDown = false;
    if (get_PathCount() == 0)
    {
        // Without a start tile every press would end up here, so the report is made once per maze.
        if (!emptyPathReported)
            GameDebug::AssertAndWarnNaming(this,
                                           u"PuzzleItemButtonMaze: a tile pressed with no path (no start tile) on ");
        emptyPathReported = true;
        return;
    }
    qv::Ref<TurnToken> last = path->get_Item(get_PathCount() - 1);
    qv::Ref<TarvoEngine::GameObject> pressed = tile->get_gameObject();
    // The path's last tile decides what may follow, and no tile may appear twice. With the path S,
    // A, a press on A's neighbour B gives S, A, B; pressing A again, or a tile that is not B's
    // neighbour, leaves the path alone and stayDown false.
    if (qv::IsLive(last.get()) && last->IsNeighbour(pressed) && !path->Contains(tile))
    {
        stayDown = true;
        path->Add(tile);
    }
    if (hintActive && qv::IsLive(startButton.get()) && startButton->IsNeighbour(pressed))
    {
        hintActive = false;
        // Clears the pulse on all the start's neighbours, not just the pressed one, since
        // StartHint may have set it on several.
        for (int32_t i = 0; !startButton->neighbours.IsNull() && i < startButton->neighbours->Length(); ++i)
            if (qv::Ref<TurnToken> n = TileOn(startButton->neighbours->Data()[i]); !n.IsNull())
                n->SetPulsing(false);
    }
}

// The walk number is captured when the handler is made and compared when it runs. If a turn began
// in walk 3, SetPuzzle makes the number 4 and the next press of the plate 5; `walking` is true
// again by then, so only 3 against 5 shows that the late completion is stale.
qv::Ref<TurnToken::Handler> PuzzleItemButtonMaze::WalkStep(void (PuzzleItemButtonMaze::*then)())
{
    qv::Ref<PuzzleItemButtonMaze> self = this;
    const int32_t mine = walk;
    return qv::MakeDelegateFromLambda<TurnToken::Handler>(
        [self, mine, then](qv::Ref<TurnToken>)
        {
            if (self->walking && self->walk == mine)
                (self.get()->*then)();
        });
}

void PuzzleItemButtonMaze::OnEnterPressed()
{
    // A path holding just the start tile has nothing to flip, and a second press during a walk
    // must not restart it.
    if (walking || get_PathCount() < 2)
        return;
    ++walk;
    walking = true;
    flipping = true;
    // The start tile at index 0 is not flipped, so the walk begins at 1. The step and flags are
    // set before TurnForward because its completion reads them.
    step = 1;
    SetPartsState(0);
    if (qv::Ref<TurnToken> tile = TileAt(step); qv::IsLive(tile.get()))
        tile->TurnForward(WalkStep(&PuzzleItemButtonMaze::OnTileFlipped));
}

void PuzzleItemButtonMaze::WalkStopped()
{
    flipping = false;
    if (!qv::IsLive(token.get()))
        OnTokenArrived();
}

void PuzzleItemButtonMaze::OnTileFlipped()
{
    // Queued before the tile is checked, so the token also walks onto the tile that proves wrong.
    if (qv::IsLive(token.get()))
        token->Enqueue(TileAt(step));
    const int32_t length = qv::IsLive(solution.get()) && !solution->links.IsNull() ? solution->links->Length() : 0;
    qv::Ref<TurnToken> here = TileAt(step);
    // Path and solution are compared index by index from 1; entry 0 of the solution, the start's
    // place, is not compared. With the solution S, A, B, the path S, A, D fails at step 2, while a
    // missing solution has length 0 and fails at step 1.
    if (step >= length || here.IsNull() || solution->links->Data()[step].get() != here->get_gameObject().get())
    {
        pathCorrect = false;
        WalkStopped();
        return;
    }
    // The last solution entry has matched, so the path is right even if it goes on. For the
    // solution S, A, B and the path S, A, B, C this is reached at step 2, and C is never flipped.
    if (step + 1 == length)
    {
        pathCorrect = true;
        WalkStopped();
        return;
    }
    ++step;
    if (step >= get_PathCount())
    {
        pathCorrect = false;
        // The path ran out before the solution did. Stepping back leaves `step` on the last
        // flipped tile, where the undo has to begin.
        --step;
        WalkStopped();
        return;
    }
    TileAt(step)->TurnForward(WalkStep(&PuzzleItemButtonMaze::OnTileFlipped));
}

void PuzzleItemButtonMaze::OnTokenArrived()
{
    // A token faster than the flips empties its queue before the last tile is up: only the arrival
    // after the flips have stopped ends the walk.
    if (!walking || flipping)
        return;
    if (pathCorrect)
    {
        // `step` rests on the solution's last tile, so everything after it is surplus. This must
        // come before the path is cleared.
        for (int32_t i = step + 1; i < get_PathCount(); ++i)
            if (qv::Ref<TurnToken> extra = TileAt(i); qv::IsLive(extra.get()))
                extra->ResetPosition();
        // Left empty rather than reseeded: OnEnterPressed needs two tiles, so the plate cannot
        // start another walk on the solved path.
        path->Clear();
        walking = false;
        SetPartsState(0);
        // One clip by index, not the base's every clip.
        qv::Ref<AudioClipArray> clips = solveSounds;
        // The field is empty just for the Solve call, so the base finds no clips to play. The
        // local reference keeps the array alive until it is put back.
        solveSounds = nullptr;
        Solve();
        solveSounds = clips;
        if (clips.IsNull() || clips->Length() == 0)
            return;
        // An index outside the array falls back to the first clip, and the corrected value stays
        // in the field.
        if (solveSoundIndex < 0 || solveSoundIndex >= clips->Length())
            solveSoundIndex = 0;
        qv::Ref<TarvoEngine::AudioClip> clip = clips->Data()[solveSoundIndex];
        if (clip.IsNull())
            GameDebug::AssertAndWarnNaming(this, u"PuzzleItemButtonMaze: an empty solve clip on ");
        else
            SoundPool::PlayClip(clip, nullptr, 1.0f);
        return;
    }
    qv::Ref<TurnToken> here = TileAt(step);
    // The token is attached to the last flipped tile before that tile turns, so it can be carried
    // along.
    if (qv::IsLive(token.get()) && qv::IsLive(here.get()))
        PathMover::SetParent(token, here);
    if (qv::IsLive(here.get()))
        here->TurnHome(WalkStep(&PuzzleItemButtonMaze::OnTileReturned));
}

// Each completion turns back the tile before it. After a stop at step 2, tile 2 has already
// turned; this runs with step 1 for tile 1, then with step 0 for the start tile, whose completion
// leads on to OnWalkUndone.
void PuzzleItemButtonMaze::OnTileReturned()
{
    --step;
    qv::Ref<TurnToken> tile = TileAt(step < 1 ? 0 : step);
    if (qv::IsLive(tile.get()))
        tile->TurnHome(step >= 1 ? WalkStep(&PuzzleItemButtonMaze::OnTileReturned)
                                 : WalkStep(&PuzzleItemButtonMaze::OnWalkUndone));
}

void PuzzleItemButtonMaze::OnWalkUndone()
{
    if (qv::IsLive(token.get()) && qv::IsLive(solution.get()) && qv::IsLive(solution->anchor.get()))
    {
        qv::Ref<TarvoEngine::Transform> home = solution->anchor->get_transform();
        qv::Ref<TarvoEngine::Transform> t = token->get_transform();
        t->set_parent(home);
        // A zero local offset and identity rotation under the anchor put the token exactly on the
        // anchor's pose.
        t->set_localPosition(TarvoEngine::Vector3{0.0f, 0.0f, 0.0f});
        t->set_localRotation(TarvoEngine::Quaternion::get_identity());
    }
    if (qv::Ref<TurnToken> first = TileAt(0); qv::IsLive(first.get()))
        first->TurnBackward(WalkStep(&PuzzleItemButtonMaze::OnResetDone));
}

void PuzzleItemButtonMaze::OnResetDone()
{
    if (qv::IsLive(token.get()))
        token->RestoreParent();
    // Goes through the walked path, start tile included, before ResetPath replaces the list.
    for (int32_t i = 0; i < get_PathCount(); ++i)
        if (qv::Ref<TurnToken> tile = TileAt(i); qv::IsLive(tile.get()))
            tile->ResetPosition();
    ResetPath();
    walking = false;
    SetPartsState(2);
}

void PuzzleItemButtonMaze::RevealSequenceA()
{
    revealIndexA = 0;
    if (!revealSequenceA.IsNull() && revealSequenceA->Length() > 0)
        Reveal(revealSequenceA, revealIndexA, true);
}

void PuzzleItemButtonMaze::RevealSequenceB()
{
    revealIndexB = 0;
    if (!revealSequenceB.IsNull() && revealSequenceB->Length() > 0)
        Reveal(revealSequenceB, revealIndexB, false);
}

// Reveals one tile and lets its completion call this again for the next. For A, empty, C: A steps
// at index 0, its completion moves to 1, the loop skips to 2, C steps, and index 3 raises
// TilesRevealed. A sequence of nothing but empty entries raises the event at once, while one of
// length 0 is stopped by the callers and raises none.
void PuzzleItemButtonMaze::Reveal(const qv::Ref<TurnTokenArray>& sequence, int32_t& index, bool first)
{
    // Empty entries count as revealed.
    while (index < sequence->Length() && !qv::IsLive(sequence->Data()[index].get()))
        ++index;
    if (index >= sequence->Length())
    {
        RaiseEvent(TilesRevealed, this);
        return;
    }
    qv::Ref<PuzzleItemButtonMaze> self = this;
    sequence->Data()[index]->Step(qv::MakeDelegateFromLambda<TurnToken::Handler>(
        [self, first](qv::Ref<TurnToken>)
        {
            // Array and index are looked up again when the completion runs, since the sequence
            // field may have changed meanwhile.
            qv::Ref<TurnTokenArray> seq = first ? self->revealSequenceA : self->revealSequenceB;
            int32_t& at = first ? self->revealIndexA : self->revealIndexB;
            ++at;
            if (!seq.IsNull())
                self->Reveal(seq, at, first);
        }));
}

qv::Ref<SavedState> PuzzleItemButtonMaze::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemButtonMaze::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Parts are stored by object name and found again by name on load, so those names have to stay
    // findable in the scene. The path itself is not saved.
    s->startButtonName = NameOf(startButton);
    s->solutionName = NameOf(solution);
    s->hintActive = hintActive;
}

void PuzzleItemButtonMaze::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    auto report = [&](const char* what, const qv::Ref<System::String>& name)
    {
        const std::string text = std::string("PuzzleItemButtonMaze: the saved ") + what + " \"" +
                                 (name.IsNull() ? std::string() : name->ToUtf8()) +
                                 "\" is not found, the scene's is kept, on ";
        GameDebug::AssertAndWarn(text.c_str(), get_gameObject());
    };
    // Start tile and solution are restored independently here, so one may come from the record
    // while the other stays the scene's.
    qv::Ref<TurnToken> start = TileOn(FindNamed(s->startButtonName));
    if (start.IsNull())
        report("start tile", s->startButtonName);
    else
        startButton = start;
    qv::Ref<TarvoEngine::GameObject> solutionObject = FindNamed(s->solutionName);
    qv::Ref<LinkSet> found = qv::IsLive(solutionObject.get()) ? solutionObject->GetComponent<LinkSet>() : nullptr;
    if (!qv::IsLive(found.get()))
        report("solution", s->solutionName);
    else
        solution = found;
    hintActive = s->hintActive;
    // A walk under way at load time is dropped: its completions no longer match the number. The
    // path is then seeded from the start tile chosen above.
    ++walk;
    walking = false;
    ResetPath();
}
} // namespace Game
