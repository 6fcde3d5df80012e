/*
 * Supplies the empty save steps of an object that has only marked fields to keep, and draws its
 * debug ray while that is shown.
 */
#include "Game/Scripts/Saving/PlainSaveable.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PlainSaveable, "", "PlainSaveable")
{
    t.Method<&PlainSaveable::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PlainSaveable::HideDebugRay>("HideDebugRay");
}

namespace Game
{
void PlainSaveable::Update()
{
    if (hideDebugRay)
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    TarvoEngine::Debug::DrawRay(t->get_position(), t->get_forward(), TarvoEngine::Color{1, 1, 1, 1}, 0.0f, true);
}

qv::Ref<SavedState> PlainSaveable::CreateState()
{
    // The record has to exist even though no step here fills it, since the base puts the marked
    // fields into it.
    return qv::New<SavedState>();
}

void PlainSaveable::SaveState(qv::Ref<SavedState>) {}

void PlainSaveable::LoadState(qv::Ref<SavedState>, int32_t) {}
} // namespace Game
