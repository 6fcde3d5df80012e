#include "Managed/TarvoEngine/UI.h"

QV_DEFINE_TYPE(TarvoEngine::Canvas, "TarvoEngine", "Canvas") {}
QV_DEFINE_TYPE(TarvoEngine::CanvasGroup, "TarvoEngine", "CanvasGroup") {}
QV_DEFINE_TYPE(TarvoEngine::CanvasRenderer, "TarvoEngine", "CanvasRenderer") {}
