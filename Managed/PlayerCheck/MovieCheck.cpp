/*
 * Plays one movie through MoviePlayback and logs its time on each Update. Start opens it and keeps
 * the handle, Update starts, seeks and advances it, OnGUI draws its current texture and OnDestroy
 * closes it. A negative m_Handle means no movie is open, and the later methods then leave playback
 * alone.
 */
#include "Managed/PlayerCheck/MovieCheck.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::MovieCheck, "PlayerCheck", "MovieCheck")
{
    t.Method<&MovieCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MovieCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MovieCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&MovieCheck::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void MovieCheck::Start()
{
    // The media clock moves a display frame each frame: at 30 a second it keeps step with the case's
    // fixed frame time, so the movie's sound fills the audio mixed for each frame.
    TarvoEngine::Application::set_targetFrameRate(30);
    m_Handle = MoviePlayback::Open(path, offset, size, source);
    if (m_Handle < 0)
        PrintToConsole("MovieCheck: the movie did not open\n");
}

void MovieCheck::Update()
{
    if (m_Handle < 0)
        return;
    ++m_Frame;
    // Readiness is polled each Update, and m_Playing makes sure Play is called only once.
    if (!m_Playing && MoviePlayback::IsReady(m_Handle))
    {
        MoviePlayback::Play(m_Handle);
        m_Playing = true;
    }
    // Counted in Updates since the movie opened, not since it began to play. At the data's 10
    // movie frames a second, 1.0 s is frame 10.
    if (m_Frame == 40)
        MoviePlayback::SeekTo(m_Handle, 1.0);
    MoviePlayback::Update(m_Handle);
    PrintToConsole("MovieCheck: frame %d time %.6f\n", m_Frame, MoviePlayback::GetCurrentTime(m_Handle));
    // The count is cumulative, so the loop prints one line per new end: going from 1 to 3 prints
    // two.
    const int32_t ends = MoviePlayback::GetReachedEndCount(m_Handle);
    for (; m_Ends < ends; ++m_Ends)
        PrintToConsole("MovieCheck: reached the end\n");
}

void MovieCheck::OnGUI()
{
    using namespace TarvoEngine;
    qv::Ref<Texture2D> texture = m_Handle >= 0 ? MoviePlayback::GetTexture(m_Handle) : qv::Ref<Texture2D>();
    if (texture.IsNull() || Event::get_current()->get_type() != EventType::Repaint)
        return;
    GUI::DrawTexture(
        Rect{0.0f, 0.0f, static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height())}, texture);
}

void MovieCheck::OnDestroy()
{
    if (m_Handle >= 0)
        MoviePlayback::Close(m_Handle);
    // Back to the unopened state, so a second call would not close the handle again.
    m_Handle = -1;
}
} // namespace PlayerCheck

#include "Managed/PlayerCheck/MovieCheck.api.inc"
