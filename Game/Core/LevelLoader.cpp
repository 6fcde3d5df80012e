#include "Game/Core/LevelLoader.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LevelLoader, "", "LevelLoader")
{
    t.Method<&LevelLoader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
void LevelLoader::Awake()
{
    if (S().s_Instance.IsNull())
        S().s_Instance = this;
}

void LevelLoader::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}
} // namespace Game
