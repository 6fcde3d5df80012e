/*
 * Direct calls and loads both go through SetMaterial to reach the renderer. It changes
 * `currentIndex` only after the index has passed and a renderer was found, so a refused call
 * leaves the value for the next save untouched. SaveState and LoadState hand the record to the
 * base class first and then move the index if the record is of this class's own type.
 */
#include "Game/Scripts/Scene/MaterialSwitcher.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MaterialSwitcherState, "", Game::Names::kMaterialSwitcherStateRecord) {}
QV_DEFINE_TYPE(Game::MaterialSwitcher, "", Game::Names::kMaterialSwitcherClass)
{
    t.Method<&MaterialSwitcher::SetMaterial>("SetMaterial");
}

namespace Game
{
void MaterialSwitcher::SetMaterial(int32_t index)
{
    if (materials.IsNull() || index < 0 || index >= materials->get_Count())
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
    {
        GameDebug::AssertAndWarn(Names::kSwitcherNoRenderer, get_gameObject());
        return;
    }
    renderer->set_sharedMaterial(materials->get_Item(index));
    currentIndex = index;
}

qv::Ref<SavedState> MaterialSwitcher::CreateState()
{
    // SaveState and LoadState cast to this type. Its index starts at -1, the value for no choice.
    return qv::New<MaterialSwitcherState>();
}

void MaterialSwitcher::SaveState(qv::Ref<SavedState> state)
{
    SaveableBehaviour::SaveState(state);
    if (qv::Ref<MaterialSwitcherState> s = qv::As<MaterialSwitcherState>(state); !s.IsNull())
        s->materialIndex = currentIndex;
}

void MaterialSwitcher::LoadState(qv::Ref<SavedState> state, int32_t version)
{
    SaveableBehaviour::LoadState(state, version);
    if (qv::Ref<MaterialSwitcherState> s = qv::As<MaterialSwitcherState>(state); !s.IsNull())
    {
        // A saved index no material answers would be saved again for good: the authored one stays.
        const int32_t count = materials.IsNull() ? 0 : materials->get_Count();
        // With three materials, -1 to 2 pass and 3 is refused.
        if (s->materialIndex < -1 || s->materialIndex >= count)
        {
            GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kSwitcherBadRecord), GetKey()),
                            get_gameObject());
            return;
        }
        // Assigned before the call because SetMaterial returns early for -1 or without a renderer;
        // the loaded index is then still what the next save writes.
        currentIndex = s->materialIndex;
        SetMaterial(currentIndex);
    }
}
} // namespace Game
