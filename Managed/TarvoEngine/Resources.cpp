#include "Managed/TarvoEngine/Resources.h"

QV_DEFINE_TYPE(TarvoEngine::Resources, "TarvoEngine", "Resources") {}
