/*
 * Holds two parallel strings, shows each on its own label and slides both labels according to how
 * far the platen still has to turn. AppendChar, NewLine and Clear change both strings together and
 * end in ShowTexts, which fills the labels and restarts the time in which Update lets the camera
 * render. Start takes the labels' resting place and subscribes to the goggles; OnDestroy undoes
 * the subscription.
 */
#include "Game/UI/Typewriter/PrintedTextDisplay.h"

#include "Game/UI/Typewriter/TypewriterReport.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PrintedTextDisplay, "", Game::Names::kPrintedTextDisplayClass)
{
    t.FieldAttr("firstText", &SaveableAttribute::s_Type);
    t.FieldAttr("secondText", &SaveableAttribute::s_Type);
    t.Method<&PrintedTextDisplay::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PrintedTextDisplay::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PrintedTextDisplay::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&PrintedTextDisplay::OnGogglesTurnedOn>("OnGogglesTurnedOn", qv::kMethodAttrPrivate);
    t.Method<&PrintedTextDisplay::OnGogglesTurnedOff>("OnGogglesTurnedOff", qv::kMethodAttrPrivate);
    t.Method<&PrintedTextDisplay::AppendChar>("AppendChar");
    t.Method<&PrintedTextDisplay::NewLine>("NewLine");
    t.Method<&PrintedTextDisplay::Clear>("Clear");
    t.Method<&PrintedTextDisplay::GetLastLine>("GetLastLine");
    t.Method<&PrintedTextDisplay::ShowTexts>("ShowTexts");
}

namespace Game
{
namespace
{
qv::Ref<System::String> PaperChar(char16_t c)
{
    return System::String::FromUtf16(&c, 1);
}
} // namespace

void PrintedTextDisplay::Start()
{
    if (!qv::IsLive(platen.get()))
        ReportTypewriterFault(this, Names::kPrintedTextNoPlaten, true);
    if (System::String::IsNullOrEmpty(displayKey))
        ReportTypewriterFault(this, Names::kPrintedTextNoKey, true);
    if (!qv::IsLive(firstLabel.get()))
        ReportTypewriterFault(this, Names::kPrintedTextNoFirstLabel, true);
    if (!qv::IsLive(secondLabel.get()))
        ReportTypewriterFault(this, Names::kPrintedTextNoSecondLabel, true);
    ShowTexts();
    // A room without the eyepiece has nothing to hear.
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
    {
        // The delegates are kept in fields so that OnDestroy can remove the very ones added here.
        m_OnTurnedOn = qv::MakeDelegate<Goggles::EventHandler, &PrintedTextDisplay::OnGogglesTurnedOn>(this);
        m_OnTurnedOff = qv::MakeDelegate<Goggles::EventHandler, &PrintedTextDisplay::OnGogglesTurnedOff>(this);
        goggles->add_TurnedOn(m_OnTurnedOn);
        goggles->add_TurnedOff(m_OnTurnedOff);
        m_Goggles = goggles;
    }
    // Read once, before Update starts moving the labels; read later, it could take a lowered
    // position for the resting place.
    labelStart =
        qv::IsLive(firstLabel.get()) ? firstLabel->get_transform()->get_position() : get_transform()->get_position();
    // Despite its name this is where a rise begins: riseDistance below the resting place, used at
    // rise factor 1, while factor 0 gives labelStart.
    labelEnd = labelStart + TarvoEngine::Vector3{0.0f, -1.0f, 0.0f} * riseDistance;
}

void PrintedTextDisplay::OnDestroy()
{
    // Uses the instance subscribed to in Start, not whichever one is current now. Clearing the
    // field first makes a second call do nothing.
    qv::Ref<Goggles> goggles = m_Goggles;
    m_Goggles = nullptr;
    if (!qv::IsLive(goggles.get()))
        return;
    goggles->remove_TurnedOn(m_OnTurnedOn);
    goggles->remove_TurnedOff(m_OnTurnedOff);
}

float PrintedTextDisplay::GetRiseFactor()
{
    if (!qv::IsLive(platen.get()) || platen->step == 0.0f)
        return 0.0f;
    // With step 20, a remaining angle of 20 gives 1 and 5 gives 0.25. Two quick advances give 2,
    // which Update clamps for the position. A negative step works too, as both signs cancel.
    const float f = platen->get_RemainingAngle() / platen->step;
    return std::isfinite(f) ? f : 0.0f;
}

void PrintedTextDisplay::Update()
{
    const float f = GetRiseFactor();
    // With the resting place at height 2, a riseDistance of 0.1 and a factor of 0.5, the labels
    // sit at 1.95.
    const TarvoEngine::Vector3 place = labelStart + (labelEnd - labelStart) * TarvoEngine::Mathf::Clamp01(f);
    // Both labels rise from the first label's start point.
    if (qv::IsLive(firstLabel.get()))
        firstLabel->get_transform()->set_position(place);
    if (qv::IsLive(secondLabel.get()))
        secondLabel->get_transform()->set_position(place);
    // The time is tested before it grows, so the first Update after a change renders even with a
    // renderTime of 0. With 0.5 and 0.25 s frames it renders at 0, 0.25 and 0.5, then stops unless
    // the platen still turns.
    if ((f > 0.0f || sinceChange <= renderTime) && qv::IsLive(renderCamera.get()))
        renderCamera->Render();
    sinceChange += TarvoEngine::Time::get_deltaTime();
}

void PrintedTextDisplay::AppendChar(char16_t c, bool toSecond)
{
    qv::Ref<System::String> typed = PaperChar(c);
    qv::Ref<System::String> blank = PaperChar(u' ');
    // The other text gets a blank so that both keep the same columns: "a" to the first and then
    // "b" to the second give "a " and " b".
    firstText = System::String::Concat(firstText, toSecond ? blank : typed);
    secondText = System::String::Concat(secondText, toSecond ? typed : blank);
    ShowTexts();
}

void PrintedTextDisplay::NewLine()
{
    qv::Ref<System::String> separator = System::String::FromUtf8(Names::kPrintedTextLineSeparator);
    firstText = System::String::Concat(firstText, separator);
    secondText = System::String::Concat(secondText, separator);
    ShowTexts();
}

void PrintedTextDisplay::Clear()
{
    firstText = System::String::Empty();
    secondText = System::String::Empty();
    ShowTexts();
}

qv::Ref<System::String> PrintedTextDisplay::GetLastLine()
{
    if (firstText.IsNull())
        return System::String::Empty();
    // Only the first text is searched, so characters typed to the second appear as blanks in the
    // result. A text that ends in a separator gives an empty line.
    const int32_t at = firstText->LastIndexOf(System::String::FromUtf8(Names::kPrintedTextLineSeparator));
    if (at < 0)
        return firstText;
    // The sizeof counts the closing zero, hence the -1, and needs the name to be an array, not a
    // pointer. It counts bytes while Substring counts UTF-16 units, so the two agree only for an
    // ASCII separator.
    const int32_t separatorLength = int32_t(sizeof Names::kPrintedTextLineSeparator) - 1;
    return firstText->Substring(at + separatorLength);
}

void PrintedTextDisplay::ShowTexts()
{
    if (qv::IsLive(firstLabel.get()))
        firstLabel->SetText(firstText);
    if (qv::IsLive(secondLabel.get()))
        secondLabel->SetText(secondText);
    sinceChange = 0.0f;
}

void PrintedTextDisplay::OnGogglesTurnedOn(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs>)
{
    // The strings are unchanged, but showing them again resets sinceChange, so the camera renders
    // the paper anew.
    ShowTexts();
}

void PrintedTextDisplay::OnGogglesTurnedOff(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs>)
{
    ShowTexts();
}

void PrintedTextDisplay::SaveState(qv::Ref<SavedState>) {}

void PrintedTextDisplay::LoadState(qv::Ref<SavedState> state, int32_t version)
{
    SaveableBehaviour::LoadState(state, version);
    // Cleared after the base load, since the load would otherwise put the record's texts back over
    // the empty ones.
    if (clearedOnLoad)
    {
        Clear();
        return;
    }
    // One test covers both texts, so two missing ones give a single report; a text that did load
    // is kept.
    if (firstText.IsNull() || secondText.IsNull())
    {
        ReportTypewriterFault(this, Names::kPrintedTextNullText, true, state.IsNull() ? GetKey() : KeyOf(state));
        if (firstText.IsNull())
            firstText = System::String::Empty();
        if (secondText.IsNull())
            secondText = System::String::Empty();
    }
    ShowTexts();
}
} // namespace Game
