#pragma once
// Drivers that a legacy animation clip animates instead of a material property or a widget's colour
// (a clip can only animate component fields): each copies its value field to its destination in
// the late update, after the frame's animation. The material drivers write only when the value
// differs from their last write, so a still value costs nothing; Kind 0 is a float, 1 a colour, any
// other kind writes nothing. A material index outside the renderer's materials (or a renderer
// without any) is warned about once at Start, and that driver writes nothing.
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
enum class PropertyKind : int32_t
{
    Float = 0,
    Colour = 1,
};
} // namespace Game
QV_ENUM(Game::PropertyKind, "", "PropertyKind")

namespace Game
{
using TarvoEngine::MaterialArray;

#define GAME_MATERIAL_PROPERTY_DRIVER_FIELDS(F)                                                                        \
    F(public, qv::Ref<System::String>, PropertyName, )                                                                 \
    F(public, PropertyKind, Kind, PropertyKind::Float)                                                                 \
    F(public, float, Value, 0.0f)                                                                                      \
    F(public, TarvoEngine::Color, Colour, )                                                                            \
    F(public, float, lastValue, 0.0f)                                                                                  \
    F(public, TarvoEngine::Color, lastColour, )                                                                        \
    F(private_nonserialized, bool, usable, false)
// The property on every instance material of the object's renderer.
class MaterialPropertyDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MaterialPropertyDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(MaterialPropertyDriver, GAME_MATERIAL_PROPERTY_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
    void SetValue(float value) { Value = value; }
    void SetColour(TarvoEngine::Color colour) { Colour = colour; }
};
#undef GAME_MATERIAL_PROPERTY_DRIVER_FIELDS

#define GAME_MATERIAL_SLOT_PROPERTY_DRIVER_FIELDS(F)                                                                   \
    F(public, qv::Ref<System::String>, PropertyName, )                                                                 \
    F(public, int32_t, MaterialIndex, 0)                                                                               \
    F(public, PropertyKind, Kind, PropertyKind::Float)                                                                 \
    F(public, float, Value, 0.0f)                                                                                      \
    F(public, TarvoEngine::Color, Colour, )                                                                            \
    F(public, float, lastValue, 0.0f)                                                                                  \
    F(public, TarvoEngine::Color, lastColour, )                                                                        \
    F(private_nonserialized, bool, usable, false)
// The property on one instance material, Renderer.materials[MaterialIndex].
class MaterialSlotPropertyDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MaterialSlotPropertyDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(MaterialSlotPropertyDriver, GAME_MATERIAL_SLOT_PROPERTY_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
    void SetValue(float value) { Value = value; }
    void SetColour(TarvoEngine::Color colour) { Colour = colour; }
};
#undef GAME_MATERIAL_SLOT_PROPERTY_DRIVER_FIELDS

#define GAME_SHARED_MATERIAL_PROPERTY_DRIVER_FIELDS(F)                                                                 \
    F(public, qv::Ref<System::String>, PropertyName, )                                                                 \
    F(public, int32_t, MaterialIndex, 0)                                                                               \
    F(public, PropertyKind, Kind, PropertyKind::Float)                                                                 \
    F(public, float, Value, 0.0f)                                                                                      \
    F(public, TarvoEngine::Color, Colour, )                                                                            \
    F(public, float, StartValue, 0.0f)                                                                                 \
    F(public, TarvoEngine::Color, StartColour, (TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f}))                           \
    F(public, float, lastValue, 0.0f)                                                                                  \
    F(public, TarvoEngine::Color, lastColour, )                                                                        \
    F(private_nonserialized, bool, usable, false)
// The property on one shared material, Renderer.sharedMaterials[MaterialIndex] (every renderer
// sharing it sees the value); Start resets it to the start value.
class SharedMaterialPropertyDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SharedMaterialPropertyDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(SharedMaterialPropertyDriver, GAME_SHARED_MATERIAL_PROPERTY_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
    void SetValue(float value) { Value = value; }
    void SetColour(TarvoEngine::Color colour) { Colour = colour; }
};
#undef GAME_SHARED_MATERIAL_PROPERTY_DRIVER_FIELDS

#define GAME_WIDGET_ALPHA_DRIVER_FIELDS(F)                                                                             \
    F(public, float, Alpha, 1.0f)                                                                                      \
    F(public, qv::Ref<Widget>, widget, )                                                                               \
    F(public, qv::Ref<WidgetPanel>, panel, )
// The object's widget alpha and panel alpha, either one alone when the other is missing.
class WidgetAlphaDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetAlphaDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetAlphaDriver, GAME_WIDGET_ALPHA_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
};
#undef GAME_WIDGET_ALPHA_DRIVER_FIELDS

#define GAME_WIDGET_COLOUR_DRIVER_FIELDS(F)                                                                            \
    F(public, TarvoEngine::Color, Colour, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                                \
    F(public, qv::Ref<Widget>, widget, )
// The object's widget colour.
class WidgetColourDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetColourDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetColourDriver, GAME_WIDGET_COLOUR_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
};
#undef GAME_WIDGET_COLOUR_DRIVER_FIELDS

using DrivenWidgetList = System::Collections::Generic::List<qv::Ref<Widget>>;
#define GAME_WIDGET_GROUP_COLOUR_DRIVER_FIELDS(F)                                                                      \
    F(public, bool, IncludeChildren, false)                                                                            \
    F(public, bool, AlphaOnly, false)                                                                                  \
    F(public_nonserialized, qv::Ref<DrivenWidgetList>, widgets, )                                                      \
    F(public, TarvoEngine::Color, Colour, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))
// The colour (or with AlphaOnly only its alpha) on the object's widget, or on every widget of the
// object and its children.
class WidgetGroupColourDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetGroupColourDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetGroupColourDriver, GAME_WIDGET_GROUP_COLOUR_DRIVER_FIELDS)
  public:
    void Start();
    void LateUpdate();
};
#undef GAME_WIDGET_GROUP_COLOUR_DRIVER_FIELDS
} // namespace Game
