#include "Managed/TarvoEngine/Physics2D.h"

QV_DEFINE_ENUM(TarvoEngine::ForceMode2D, "TarvoEngine", "ForceMode2D", qv::g_Int32Type, {{0, "Force"}, {1, "Impulse"}})
QV_DEFINE_TYPE(TarvoEngine::Physics2D, "TarvoEngine", "Physics2D") {}
QV_DEFINE_TYPE(TarvoEngine::Rigidbody2D, "TarvoEngine", "Rigidbody2D") {}

#include "Managed/TarvoEngine/Physics2D.api.inc"
