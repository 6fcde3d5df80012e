/*
 * Focuses a set of puzzle items, logs three kinds of solve with their frame numbers, and reports
 * the puzzles' state once. Start creates the save node and subscribes to the live items. Update
 * focuses on its first run, then requests the save and makes the report on their own frames, so
 * focusing comes before both.
 */
#include "Game/Graphs/Check/MechanismsCCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::MechanismsCCheck, "", "MechanismsCCheck")
{
    t.Method<&MechanismsCCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MechanismsCCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void MechanismsCLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("mechanisms-c check: " + text));
}
} // namespace

void MechanismsCCheck::Start()
{
    // Update uses the node without a null test, so it is created even when no puzzle is assigned.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(board.get()))
        board->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsCCheck::OnBoardSolved>(this));
    if (qv::IsLive(wipeSurface.get()))
        wipeSurface->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsCCheck::OnWipeSolved>(this));
    if (qv::IsLive(tiltSlider.get()))
        tiltSlider->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsCCheck::OnTiltSolved>(this));
}

void MechanismsCCheck::OnBoardSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsCLog("board solved at frame " + std::to_string(TarvoEngine::Time::get_frameCount()));
}

void MechanismsCCheck::OnWipeSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsCLog("wipe solved at frame " + std::to_string(TarvoEngine::Time::get_frameCount()));
}

void MechanismsCCheck::OnTiltSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsCLog("tilt solved at frame " + std::to_string(TarvoEngine::Time::get_frameCount()));
}

void MechanismsCCheck::Update()
{
    // The focus is sent once, on the first Update. Empty slots are passed over, and an item added
    // to the list afterwards is not focused from here.
    if (!m_Focused)
        for (int32_t i = 0; i < faceItems->get_Count(); ++i)
            if (qv::Ref<PuzzleItem> item = faceItems->get_Item(i); qv::IsLive(item.get()))
                item->OnFaceFocusChanged(true);
    m_Focused = true;
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    if (frame != reportFrame)
        return;
    char line[200];
    if (qv::IsLive(board.get()))
        for (int32_t i = 0; i < board->pieces->get_Count(); ++i)
        {
            qv::Ref<GridBlock> piece = board->pieces->get_Item(i);
            if (!qv::IsLive(piece.get()))
                continue;
            // A block without a live anchor cell is still logged, with "-" for the cell, so it can
            // be told apart from a missing block.
            const std::string cell =
                qv::IsLive(piece->anchorCell.get()) ? piece->anchorCell->get_gameObject()->get_name()->ToUtf8() : "-";
            MechanismsCLog("block " + piece->get_gameObject()->get_name()->ToUtf8() + " on " + cell);
        }
    if (qv::IsLive(wipeSurface.get()))
    {
        std::snprintf(line, sizeof line, "wiped %.2f", double(wipeSurface->get_WipedDistance()));
        MechanismsCLog(line);
        // Without a main camera only the screen line is left out; the wiped distance has already
        // been logged.
        if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
        {
            // The point projected is the position of the surface's transform, and the log rounds
            // it to whole pixels.
            const TarvoEngine::Vector3 at = camera->WorldToScreenPoint(wipeSurface->get_transform()->get_position());
            std::snprintf(line, sizeof line, "wipe on screen %.0f %.0f", double(at.x), double(at.y));
            MechanismsCLog(line);
        }
    }
    // Both track ends are needed to measure the bead's place, so if either is missing there is no
    // bead line.
    if (qv::IsLive(tiltSlider.get()) && qv::IsLive(tiltSlider->trackStart.get()) &&
        qv::IsLive(tiltSlider->trackEnd.get()))
    {
        const TarvoEngine::Vector3 start = tiltSlider->trackStart->get_position();
        const TarvoEngine::Vector3 d = tiltSlider->trackEnd->get_position() - start;
        const float length = d.get_magnitude();
        // Projects the bead onto the track and divides by the squared length to get a fraction.
        // For a track from (0, 0, 0) to (4, 0, 0) and a bead at (1, 2, 0), the dot product is 4
        // and 4 / 16 gives 0.25; the sideways offset drops out. The result is not clamped, so a
        // bead before the start is negative and one past the end exceeds 1. Ends at the same point
        // give 0 instead of a division by zero.
        const float along =
            length > 0.0f
                ? TarvoEngine::Vector3::Dot(tiltSlider->get_transform()->get_position() - start, d) / (length * length)
                : 0.0f;
        std::snprintf(line, sizeof line, "bead at %.3f", double(along));
        MechanismsCLog(line);
    }
}
} // namespace Game
