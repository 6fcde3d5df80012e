/*
 * Registers the Shader, Material and SortingLayer types, listing no fields.
 */
#include "Managed/TarvoEngine/Material.h"

QV_DEFINE_TYPE(TarvoEngine::Shader, "TarvoEngine", "Shader") {}
QV_DEFINE_TYPE(TarvoEngine::Material, "TarvoEngine", "Material") {}
QV_DEFINE_TYPE(TarvoEngine::SortingLayer, "TarvoEngine", "SortingLayer") {}
