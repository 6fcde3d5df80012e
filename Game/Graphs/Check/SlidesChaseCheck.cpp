/*
 * Watches a path chase by polling: Update reads the state each frame, compares it with the one
 * kept in m_Last and logs a line when the change is worth one. At the report frame ReportChase
 * adds a full line with points, state and places. It subscribes to nothing, so a state that comes
 * and goes between two updates isn't seen.
 */
#include "Game/Graphs/Check/SlidesChaseCheck.h"

#include "Game/Graphs/Check/SlidesAndPathsCheck.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::SlidesChaseCheck, "", "SlidesChaseCheck")
{
    t.Method<&SlidesChaseCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Gives "none" for an unset or destroyed point, so the report can be written before a token stands
// anywhere.
std::string ChaseCheckName(const qv::Ref<PathPoint>& point)
{
    return qv::IsLive(point.get()) ? point->get_gameObject()->get_name()->ToUtf8() : std::string("none");
}
} // namespace

void SlidesChaseCheck::ReportChase()
{
    const TarvoEngine::Vector3 token = chase->get_transform()->get_position();
    // Without a live chaser the place is logged as 0.000 0.000, so read it together with the
    // chaser's point.
    const TarvoEngine::Vector3 chaser = qv::IsLive(chase->chaser.get()) ? chase->chaser->get_transform()->get_position()
                                                                        : TarvoEngine::Vector3::get_zero();
    char line[240];
    std::snprintf(line, sizeof line, "%s on %s chaser %s state %d at %.3f %.3f chaser at %.3f %.3f",
                  chase->get_gameObject()->get_name()->ToUtf8().c_str(), ChaseCheckName(chase->currentPoint).c_str(),
                  ChaseCheckName(chase->chaserPoint).c_str(), int(chase->get_ChaseState()), double(token.x),
                  double(token.y), double(chaser.x), double(chaser.y));
    SlidesAndPathsCheck::Log(line);
}

void SlidesChaseCheck::Update()
{
    if (!qv::IsLive(chase.get()))
        return;
    const int32_t state = chase->get_ChaseState();
    if (state != m_Last)
    {
        // Indexed by the state. A value outside 0 to 2 takes entry 0, which keeps the read inside
        // the table. Going 0 to 1 logs "chase step", 2 to 0 logs "chase home" and 1 to 0 logs
        // nothing.
        static const char* const kChanges[] = {"chase home", "chase step", "chase caught"};
        // Back to idle after a step is no news; after the walk home it is.
        if (state != 0 || m_Last == 2)
            SlidesAndPathsCheck::Log(kChanges[state < 0 || state > 2 ? 0 : state]);
        // Stored even when no line was written; otherwise the silent return from 1 to 0 would hide
        // the next step, which would look like no change.
        m_Last = state;
    }
    if (TarvoEngine::Time::get_frameCount() == reportFrame)
        ReportChase();
}
} // namespace Game
