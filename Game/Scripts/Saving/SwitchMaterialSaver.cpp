/*
 * Puts one entry of a material list on the object's renderer and remembers its index, at start
 * from the authored index and on load from the saved record. Both paths test the index with
 * HasEntry before calling SetMaterial, and report it when it does not fit.
 */
#include "Game/Scripts/Saving/SwitchMaterialSaver.h"

#include "Game/Core/GameNames.h"
#include "Game/Scripts/Saving/BadRecord.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::SwitchMaterialSaverState, "", "SwitchMaterialSaverState") {}
QV_DEFINE_TYPE(Game::SwitchMaterialSaver, "", "SwitchMaterialSaver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Savers/Switch Material Saver");
    t.Method<&SwitchMaterialSaver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SwitchMaterialSaver::SetMaterial>("SetMaterial");
}

namespace Game
{
// A missing list has no entries; a list of three accepts 0 to 2.
bool SwitchMaterialSaver::HasEntry(int32_t index) const
{
    return !materials.IsNull() && index >= 0 && index < materials->Length();
}

void SwitchMaterialSaver::Start()
{
    if (HasEntry(initialIndex))
    {
        SetMaterial(initialIndex);
        return;
    }
    // An index of 5 in a list of three ends the message with "(5 of 3)"; a missing list counts as
    // 0.
    const std::string text = std::string(Names::kSwitchMaterialSaverBadIndex) + get_gameObject()->get_name()->ToUtf8() +
                             " (" + std::to_string(initialIndex) + " of " +
                             std::to_string(materials.IsNull() ? 0 : materials->Length()) + ")";
    TarvoEngine::Debug::LogError(System::String::FromUtf8(text), this);
}

void SwitchMaterialSaver::SetMaterial(int32_t index)
{
    qv::Ref<TarvoEngine::Material> chosen = (*materials)[index];
    get_gameObject()->GetComponent<TarvoEngine::Renderer>()->set_sharedMaterial(chosen);
    // Set last, so an exception in the steps above leaves the old index in place for the next
    // save.
    currentIndex = index;
}

qv::Ref<SavedState> SwitchMaterialSaver::CreateState()
{
    return qv::New<State>();
}

void SwitchMaterialSaver::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->materialIndex = currentIndex;
}

void SwitchMaterialSaver::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    // A record of another class is ignored without a report, and the current material stays.
    if (s.IsNull())
        return;
    if (HasEntry(s->materialIndex))
    {
        SetMaterial(s->materialIndex);
        return;
    }
    ReportBadRecord(this, System::String::FromUtf8("names material " + std::to_string(s->materialIndex) + " of " +
                                                   std::to_string(materials.IsNull() ? 0 : materials->Length()) +
                                                   "; the renderer keeps its material"));
}
} // namespace Game
