#pragma once
// A typed value of a cue argument or a track parameter: ten slots and ten kind flags, of which the
// first set one (in declaration order) decides what the value is.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_CUTSCENE_VALUE_FIELDS(F)                                                                                  \
    F(public, bool, boolValue, )                                                                                       \
    F(public, TarvoEngine::Color, colorValue, )                                                                        \
    F(public, float, floatValue, )                                                                                     \
    F(public, int32_t, intValue, )                                                                                     \
    F(public, float, secondFloatValue, )                                                                               \
    F(public, TarvoEngine::Vector2, vector2Value, )                                                                    \
    F(public, TarvoEngine::Vector3, vector3Value, )                                                                    \
    F(public, TarvoEngine::Vector4, vector4Value, )                                                                    \
    F(public, qv::Ref<System::String>, stringValue, )                                                                  \
    F(public, qv::Ref<TarvoEngine::Object>, objectValue, )                                                             \
    F(public, bool, isBool, )                                                                                          \
    F(public, bool, isColor, )                                                                                         \
    F(public, bool, isFloat, )                                                                                         \
    F(public, bool, isInt, )                                                                                           \
    F(public, bool, isSecondFloat, )                                                                                   \
    F(public, bool, isVector2, )                                                                                       \
    F(public, bool, isVector3, )                                                                                       \
    F(public, bool, isVector4, )                                                                                       \
    F(public, bool, isString, )                                                                                        \
    F(public, bool, isObject, )
class CutsceneValue final : public System::Object
{
    QV_CLASS(CutsceneValue, System::Object)
    QV_FIELDS(CutsceneValue, GAME_CUTSCENE_VALUE_FIELDS)
  public:
    // Stores a boxed value by `type`'s full name; a null value changes nothing, a type of no kind
    // clears every flag and stores nothing.
    void SetValue(qv::Ref<System::Object> value, qv::Ref<System::Type> type);
    // The first set kind's value, boxed; null when no flag is set.
    qv::Ref<System::Object> GetValue();
    // The first set kind's type (the stored object's own class for the object kind); null for none.
    qv::Ref<System::Type> GetValueType();
    void ClearKind();
};
#undef GAME_CUTSCENE_VALUE_FIELDS
} // namespace Game
