/*
 * Drives a typewriter's paper, carriage and platen directly, without touch input, then logs what
 * they hold. Update runs in a fixed order: typing, then the save, then the report. So when the
 * frame numbers coincide, the save is asked for after the text is on the paper, and the report
 * shows the typed text. The parts are optional, and a missing one drops its own step or line.
 */
#include "Game/Graphs/Check/TypewriterCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::TypewriterCheck, "", "TypewriterCheck")
{
    t.Method<&TypewriterCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TypewriterCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void TypewriterLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("typewriter check: " + text));
}

// Works byte by byte, which is sound for UTF-8, since a line feed's byte never occurs inside a
// longer character. It keeps each log entry on one line.
std::string TypewriterShown(const qv::Ref<System::String>& text)
{
    std::string out;
    for (char c : System::Utf8OrEmpty(text))
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Two fixed decimals keep the log comparable from run to run: 1.5 becomes "1.50".
std::string TypewriterNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}
} // namespace

void TypewriterCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
}

void TypewriterCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // True in a single frame, so the text is typed once. An empty string still gets here and gives
    // just the new line and the platen's step.
    if (frame == typeFrame && qv::IsLive(paper.get()) && !typed.IsNull())
    {
        for (int32_t i = 0; i < typed->Length(); ++i)
        {
            // The flag is false for even places and true for odd ones: "ABC" is sent as A false, B
            // true, C false.
            paper->AppendChar(typed->Chars()[i], i % 2 == 1);
            if (qv::IsLive(carriage.get()))
                carriage->Advance();
        }
        // The line ends after the loop, so the whole string stays on one line however long it is.
        paper->NewLine();
        if (qv::IsLive(paper->platen.get()))
            paper->platen->Advance();
        TypewriterLog("typed '" + System::Utf8OrEmpty(typed) + "'");
    }
    if (frame == saveFrame && !m_Save.IsNull())
    {
        TypewriterLog("saving");
        m_Save->In(checkpoint);
    }
    // The list is searched in full, so its order doesn't matter, and a frame listed twice is still
    // reported once.
    bool due = false;
    if (!reportFrames.IsNull())
        for (int32_t f : *reportFrames)
            due = due || f == frame;
    if (!due)
        return;
    if (qv::IsLive(paper.get()))
    {
        TypewriterLog("paper '" + TypewriterShown(paper->firstText) + "' / '" + TypewriterShown(paper->secondText) +
                      "'");
        // Compared with the line above, this shows whether the labels display the stored texts;
        // both labels must be live for it.
        if (qv::IsLive(paper->firstLabel.get()) && qv::IsLive(paper->secondLabel.get()))
            TypewriterLog("labels '" + TypewriterShown(paper->firstLabel->GetText()) + "' / '" +
                          TypewriterShown(paper->secondLabel->GetText()) + "'");
        if (qv::IsLive(paper->platen.get()))
            TypewriterLog("platen at " + TypewriterNumber(paper->platen->get_Angle()));
    }
    if (qv::IsLive(carriage.get()))
        TypewriterLog("carriage offset " + TypewriterNumber(carriage->get_Offset()));
    if (qv::IsLive(scroller.get()) && qv::IsLive(scroller->spinner.get()))
        TypewriterLog("spinner turned " + TypewriterNumber(scroller->spinner->GetTotalAngle()) +
                      (scroller->get_Idle() ? " (scroller idle)" : ""));
}
} // namespace Game
