/*
 * Declares a pair of node classes for each render setting from a single table, so that the class,
 * its registration and its body cannot drift apart. Each row carries the two class names, the
 * label, the value type and the expressions that read and write the setting. This header expands
 * the table into declarations, and the source file expands it again for registration and method
 * bodies. The nodes declare no fields of their own: a getter reads the setting at the time of the
 * call, and a setter writes straight to it.
 */
#pragma once
// Nodes that read and write the scene's render settings (ambient light, flare and halo strength,
// fog, the sky material): each passes its value through unchanged, the fog mode as an integer.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace TarvoEngine
{
// A forward declaration is enough here, because the skybox row names the material only as the
// argument of qv::Ref in method declarations.
class Material;
}

namespace Game
{
// Shared by all the nodes of the table, getters and setters alike, so changing it moves the whole
// group in the menu.
inline constexpr const char kRenderSettingsNodePath[] = "Actions/Rendering/Render Settings";

// Getter, setter, their friendly names' common part, the value's type, the read and the write of
// `value` (of TarvoEngine::RenderSettings as RS).
#define GAME_RENDER_SETTING_ROWS(X)                                                                                    \
    X(GetAmbientLightColorNode, SetAmbientLightColorNode, "Ambient Light Color", TarvoEngine::Color,                   \
      RS::get_ambientLight(), RS::set_ambientLight(value))                                                             \
    X(GetFlareStrengthNode, SetFlareStrengthNode, "Flare Strength", float, RS::get_flareStrength(),                    \
      RS::set_flareStrength(value))                                                                                    \
    X(GetFogNode, SetFogNode, "Fog", bool, RS::get_fog(), RS::set_fog(value))                                          \
    X(GetFogColorNode, SetFogColorNode, "Fog Color", TarvoEngine::Color, RS::get_fogColor(), RS::set_fogColor(value))  \
    X(GetFogDensityNode, SetFogDensityNode, "Fog Density", float, RS::get_fogDensity(), RS::set_fogDensity(value))     \
    X(GetFogEndDistanceNode, SetFogEndDistanceNode, "Fog End Distance", float, RS::get_fogEndDistance(),               \
      RS::set_fogEndDistance(value))                                                                                   \
    X(GetFogModeNode, SetFogModeNode, "Fog Mode", int32_t, int32_t(RS::get_fogMode()),                                 \
      RS::set_fogMode(TarvoEngine::FogMode(value)))                                                                    \
    X(GetFogStartDistanceNode, SetFogStartDistanceNode, "Fog Start Distance", float, RS::get_fogStartDistance(),       \
      RS::set_fogStartDistance(value))                                                                                 \
    X(GetHaloStrengthNode, SetHaloStrengthNode, "Halo Strength", float, RS::get_haloStrength(),                        \
      RS::set_haloStrength(value))                                                                                     \
    X(GetSkyboxMaterialNode, SetSkyboxMaterialNode, "Skybox Material", qv::Ref<TarvoEngine::Material>,                 \
      RS::get_skybox(), RS::set_skybox(value))

// The getter hands its value out through a reference, while the setter takes it by value, so the
// same Type serves as an out socket in one class and an in socket in the other. Read and Write go
// unused here but must stay in the parameter list, as every row passes six arguments. For the fog
// mode, Type is int32_t and the casts sit in the row, so the integer given to the setter reaches
// the engine without a range check.
#define GAME_RENDER_SETTING_CLASSES_(Getter, Setter, Friendly, Type, Read, Write)                                      \
    class Getter final : public OutNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Getter, OutNode)                                                                                      \
      public:                                                                                                          \
        Getter() = default;                                                                                            \
        void In(Type& value);                                                                                          \
    };                                                                                                                 \
    class Setter final : public OutNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Setter, OutNode)                                                                                      \
      public:                                                                                                          \
        Setter() = default;                                                                                            \
        void In(Type value);                                                                                           \
    };
// Only the helper macro is undefined after this; the table itself must stay defined for the source
// file that includes this header.
GAME_RENDER_SETTING_ROWS(GAME_RENDER_SETTING_CLASSES_)
#undef GAME_RENDER_SETTING_CLASSES_
} // namespace Game
