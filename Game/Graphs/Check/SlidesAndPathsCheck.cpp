/*
 * Logs a pull rod's and a trigger slider's events as they happen, and their state once at a set
 * frame. Start makes the save node and subscribes the handlers to whichever of the two items is
 * live; the handlers then write one line each. Update compares the frame count with two numbers,
 * one for the save and one for the report. Start has to run before the save frame, since Update
 * uses m_Save without testing it. The static Log is also the way out for the chase and track
 * checks, so their lines carry the same prefix.
 */
#include "Game/Graphs/Check/SlidesAndPathsCheck.h"

#include "Game/Camera/VisibilityController.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::SlidesAndPathsCheck, "", "SlidesAndPathsCheck")
{
    t.Method<&SlidesAndPathsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SlidesAndPathsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void SlidesAndPathsCheck::Log(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("slides check: " + text));
}

void SlidesAndPathsCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(rod.get()))
    {
        // The handlers are bound to this object by pointer, so they need no entry in the type's
        // method table above.
        rod->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SlidesAndPathsCheck::OnRodSolved>(this));
        rod->add_Unsolved(qv::MakeDelegate<PuzzleItem::Handler, &SlidesAndPathsCheck::OnRodUnsolved>(this));
    }
    if (qv::IsLive(trigger.get()))
        trigger->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SlidesAndPathsCheck::OnTriggerSolved>(this));
}

void SlidesAndPathsCheck::OnRodSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Log("rod solved");
}

void SlidesAndPathsCheck::OnRodUnsolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Log("rod unsolved");
}

void SlidesAndPathsCheck::OnTriggerSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Log("trigger solved");
}

// The two items are reported independently: a missing rod skips its own line, while a missing
// trigger ends the report, as the rest reads from it.
void SlidesAndPathsCheck::ReportSlides()
{
    // snprintf cuts a line that is too long at 199 characters, so a long object name shortens the
    // text instead of overrunning the buffer.
    char line[200];
    if (qv::IsLive(rod.get()))
    {
        std::snprintf(line, sizeof line, "%s at %.3f hold %d", rod->get_gameObject()->get_name()->ToUtf8().c_str(),
                      double(rod->GetNormalisedPosition()), int(rod->get_Hold()));
        Log(line);
    }
    if (!qv::IsLive(trigger.get()))
        return;
    // The travel is the length of the displacement vector, so it is never negative and doesn't
    // tell the direction.
    std::snprintf(line, sizeof line, "%s at %.3f reached %d %d",
                  trigger->get_gameObject()->get_name()->ToUtf8().c_str(),
                  double(trigger->get_Displacement().get_magnitude()), int(trigger->get_ReachedA()),
                  int(trigger->get_ReachedB()));
    Log(line);
    for (const qv::Ref<TarvoEngine::GameObject>& shown :
         {trigger->showAtA, trigger->hideAtA, trigger->showAtB, trigger->hideAtB})
    {
        // Each of the four objects is optional. An unset one gives no line, and neither does one
        // without a VisibilityController.
        if (!qv::IsLive(shown.get()))
            continue;
        qv::Ref<VisibilityController> visibility = shown->GetComponent<VisibilityController>();
        if (qv::IsLive(visibility.get()))
            Log(shown->get_name()->ToUtf8() + (visibility->IsVisible() ? " shown" : " hidden"));
    }
}

void SlidesAndPathsCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // The test is for equality, so a negative saveFrame turns the save off. With the defaults, 300
    // and 310, the report comes ten frames after the save was asked for; with equal numbers the
    // save is still asked for first.
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    if (frame == reportFrame)
        ReportSlides();
}
} // namespace Game
