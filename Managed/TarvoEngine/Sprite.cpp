/*
 * Registers Sprite with the runtime's type system, adding no methods here.
 */
#include "Managed/TarvoEngine/Sprite.h"

QV_DEFINE_TYPE(TarvoEngine::Sprite, "TarvoEngine", "Sprite") {}
