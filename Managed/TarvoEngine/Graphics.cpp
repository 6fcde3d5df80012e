#include "Managed/TarvoEngine/Graphics.h"

QV_DEFINE_TYPE(TarvoEngine::GL, "TarvoEngine", "GL") {}
QV_DEFINE_TYPE(TarvoEngine::Graphics, "TarvoEngine", "Graphics") {}
