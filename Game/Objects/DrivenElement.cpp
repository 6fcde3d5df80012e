/*
 * Supplies the neutral defaults of a driven part: Limit grants the whole move and Move does
 * nothing with it, so a part overriding neither accepts any move and stays put.
 */
#include "Game/Objects/DrivenElement.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DrivenElementState, "", Game::Names::kDrivenElementStateRecord) {}
QV_DEFINE_TYPE(Game::DrivenElement, "", Game::Names::kDrivenElementClass)
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&DrivenElement::Limit>("Limit", kVirtual);
    t.Method<&DrivenElement::Move>("Move", kVirtual);
}

namespace Game
{
float DrivenElement::Limit(float teeth)
{
    return teeth;
}

void DrivenElement::Move(float) {}

void DrivenElement::Report(const char* text)
{
    qv::Ref<System::String> message = System::String::Concat(
        System::String::FromUtf8(ClassNameOf(this)->ToUtf8() + ": " + text + " on "), get_gameObject()->get_name());
    // The constant false makes the assertion fail on each call; the warning then carries the same
    // text.
    GameDebug::AssertWithContext(false, message, get_gameObject());
    GameDebug::Warn(message, get_gameObject());
}

qv::Ref<SavedState> DrivenElement::CreateState()
{
    return qv::New<State>();
}

void DrivenElement::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->enabled = get_enabled();
        s->driving = driving;
    }
}

void DrivenElement::LoadState(qv::Ref<SavedState> record, int32_t)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        // The enabled flag belongs to the component and goes through its setter, while driving is
        // this class's own field. A record of another type leaves both unchanged.
        set_enabled(s->enabled);
        driving = s->driving;
    }
}
} // namespace Game
