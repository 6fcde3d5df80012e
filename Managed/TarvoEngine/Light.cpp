/*
 * Registers the Light and Flare types, listing no fields.
 */
#include "Managed/TarvoEngine/Light.h"

QV_DEFINE_TYPE(TarvoEngine::Light, "TarvoEngine", "Light") {}
QV_DEFINE_TYPE(TarvoEngine::Flare, "TarvoEngine", "Flare") {}
