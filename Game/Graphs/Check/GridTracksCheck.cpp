/*
 * Logs the state of blocks, cells and tokens at two chosen frames, with a checkpoint save
 * triggered at a third, so the lines before and after can be compared. Start creates the save node
 * that Update later calls, and Report does the reading and writes nothing back to the room. The
 * arrays are public fields, and null arrays and dead entries are passed over.
 */
#include "Game/Graphs/Check/GridTracksCheck.h"

#include "Game/Graphs/Check/CheckLogNode.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::GridTracksCheck, "", "GridTracksCheck")
{
    t.Method<&GridTracksCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GridTracksCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Gives "-" for a reference that is not live, so an empty cell still yields a readable entry such
// as "cellA=-".
std::string GridCheckName(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}

} // namespace

void GridTracksCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
}

void GridTracksCheck::Report(const char* moment)
{
    const std::string prefix = std::string("grid check: ") + moment + " ";
    if (!blocks.IsNull())
        for (int32_t i = 0; i < blocks->Length(); ++i)
        {
            // Dead entries are skipped without a line, so the number of block lines can be lower
            // than the array's length.
            qv::Ref<GridBlock> block = blocks->Data()[i];
            if (!qv::IsLive(block.get()))
                continue;
            std::string covers;
            // The null test stands in the loop condition and comes first, so a block without a
            // list ends its line at "covers" with no names.
            for (int32_t c = 0; !block->occupiedCells.IsNull() && c < block->occupiedCells->get_Count(); ++c)
                covers += " " + GridCheckName(block->occupiedCells->get_Item(c));
            GraphRuntime::LogInfo(System::String::FromUtf8(prefix + "block " + GridCheckName(block) + " anchor " +
                                                           GridCheckName(block->anchorCell) + " covers" + covers));
        }
    if (!cells.IsNull())
    {
        // All cells share one line: a free cell a and a cell b held by block k give "occupants a=-
        // b=k".
        std::string occupants;
        for (int32_t i = 0; i < cells->Length(); ++i)
            if (qv::Ref<GridCell> cell = cells->Data()[i]; qv::IsLive(cell.get()))
                occupants += " " + GridCheckName(cell) + "=" + GridCheckName(cell->occupant);
        GraphRuntime::LogInfo(System::String::FromUtf8(prefix + "occupants" + occupants));
    }
    if (!tokens.IsNull())
        for (int32_t i = 0; i < tokens->Length(); ++i)
        {
            qv::Ref<TrackSliderToken> token = tokens->Data()[i];
            if (!qv::IsLive(token.get()))
                continue;
            qv::Ref<TarvoEngine::Transform> parent = token->get_transform()->get_parent();
            GraphRuntime::LogInfo(System::String::FromUtf8(
                prefix + "token " + GridCheckName(token) + " on " + GridCheckName(token->get_nodeA()) + " " +
                GridCheckName(token->get_nodeB()) + " under " + GridCheckName(parent) + " at " +
                ScreenPixelsText(token->get_transform()->get_position())));
        }
}

void GridTracksCheck::Update()
{
    // The three tests are separate, so equal frame numbers run early report, save and final report
    // in that order within one Update. Each matches one exact frame: a number already past when
    // the script starts is never acted on.
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == earlyFrame)
        Report("early");
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    if (frame == reportFrame)
        Report("report");
}
} // namespace Game
