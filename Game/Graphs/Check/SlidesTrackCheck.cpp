/*
 * Follows a track slider through two events and one timed report. Start subscribes to the solve
 * and the segment change, whose handlers each log a fixed line; Update writes the slider's resting
 * place in a single frame. Everything goes through SlidesAndPathsCheck::Log, which is static, so
 * the other check needn't be in the scene.
 */
#include "Game/Graphs/Check/SlidesTrackCheck.h"

#include "Game/Graphs/Check/SlidesAndPathsCheck.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::SlidesTrackCheck, "", "SlidesTrackCheck")
{
    t.Method<&SlidesTrackCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SlidesTrackCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void SlidesTrackCheck::Start()
{
    // Without a live track there is nothing to subscribe to, and Update makes the same test again
    // before its report.
    if (!qv::IsLive(track.get()))
        return;
    track->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SlidesTrackCheck::OnTrackSolved>(this));
    track->add_SegmentChanged(
        qv::MakeDelegate<PuzzleItemTrackSlider::Handler, &SlidesTrackCheck::OnSegmentChanged>(this));
}

void SlidesTrackCheck::OnTrackSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    SlidesAndPathsCheck::Log("track solved");
}

void SlidesTrackCheck::OnSegmentChanged(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    SlidesAndPathsCheck::Log("track segment changed");
}

void SlidesTrackCheck::Update()
{
    if (TarvoEngine::Time::get_frameCount() != reportFrame || !qv::IsLive(track.get()))
        return;
    // Takes the base Component so that the slider, its segment and its parent transform can share
    // it. A slider at the scene's root, with no parent, is logged as under "-".
    auto nameOf = [](const qv::Ref<TarvoEngine::Component>& c)
    { return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("-"); };
    char line[200];
    std::snprintf(line, sizeof line, "%s on %s under %s at %.3f", nameOf(track).c_str(),
                  nameOf(track->currentSegment).c_str(), nameOf(track->get_transform()->get_parent()).c_str(),
                  double(track->GetPosition()));
    SlidesAndPathsCheck::Log(line);
}
} // namespace Game
