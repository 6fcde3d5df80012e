#include "Managed/TarvoEngine/Object.h"

QV_DEFINE_TYPE(TarvoEngine::Object, "TarvoEngine", "Object") {}
QV_DEFINE_TYPE(TarvoEngine::Component, "TarvoEngine", "Component") {}
QV_DEFINE_TYPE(TarvoEngine::Behaviour, "TarvoEngine", "Behaviour") {}
QV_DEFINE_TYPE(TarvoEngine::GameBehaviour, "TarvoEngine", "GameBehaviour") {}
QV_DEFINE_TYPE(TarvoEngine::ScriptableObject, "TarvoEngine", "ScriptableObject") {}
