#include "Managed/TarvoEngine/Light.h"

QV_DEFINE_TYPE(TarvoEngine::Light, "TarvoEngine", "Light") {}
