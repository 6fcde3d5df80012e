/*
 * Stores one value of varying type in a slot of its own kind and gives it back boxed. SetValue
 * picks the slot from the type it is given and raises a single flag; GetValue and GetValueType
 * then test the flags. Both readers must test them in the same order: the flags are public, and
 * with several set the value and its reported type would otherwise disagree.
 */
#include "Game/Core/Cutscene/CutsceneValue.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE_FULL(Game::CutsceneValue, "", "CutsceneValue", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&CutsceneValue::SetValue>("SetValue");
    t.Method<&CutsceneValue::GetValue>("GetValue");
    t.Method<&CutsceneValue::GetValueType>("GetValueType");
    t.Method<&CutsceneValue::ClearKind>("ClearKind");
}

namespace Game
{
using namespace TarvoEngine;

void CutsceneValue::ClearKind()
{
    // Only the flags are reset; the slots keep their old contents, and a stored object stays
    // referenced.
    isBool = isColor = isFloat = isInt = isSecondFloat = false;
    isVector2 = isVector3 = isVector4 = isString = isObject = false;
}

// The kinds by class: the class library's double is the second float kind.
void CutsceneValue::SetValue(qv::Ref<System::Object> value, qv::Ref<System::Type> type)
{
    // Returns before ClearKind, so the earlier value and kind survive a null.
    if (value.IsNull())
        return;
    ClearKind();
    const qv::TypeInfo* cls = qv::ClassFromTypeObject(type);
    if (cls == nullptr)
        return;
    // The branch follows `type`, not the value's own class, so the two must match for the
    // unboxing. Value types and strings need the exact class; objects are accepted through their
    // parent class.
    if (cls == qv::TypeOf<bool>())
        boolValue = qv::Unbox<bool>(value), isBool = true;
    else if (cls == qv::TypeOf<Color>())
        colorValue = qv::Unbox<Color>(value), isColor = true;
    else if (cls == qv::TypeOf<float>())
        floatValue = qv::Unbox<float>(value), isFloat = true;
    else if (cls == qv::TypeOf<int32_t>())
        intValue = qv::Unbox<int32_t>(value), isInt = true;
    else if (cls == qv::TypeOf<double>())
        secondFloatValue = float(qv::Unbox<double>(value)), isSecondFloat = true;
    else if (cls == qv::TypeOf<Vector2>())
        vector2Value = qv::Unbox<Vector2>(value), isVector2 = true;
    else if (cls == qv::TypeOf<Vector3>())
        vector3Value = qv::Unbox<Vector3>(value), isVector3 = true;
    else if (cls == qv::TypeOf<Vector4>())
        vector4Value = qv::Unbox<Vector4>(value), isVector4 = true;
    else if (cls == qv::TypeOf<System::String>())
        stringValue = qv::Cast<System::String>(value), isString = true;
    else if (cls->HasParent(qv::TypeOf<TarvoEngine::Object>()))
        objectValue = qv::Cast<TarvoEngine::Object>(value), isObject = true;
}

qv::Ref<System::Object> CutsceneValue::GetValue()
{
    if (isBool)
        return qv::BoxOf(boolValue);
    if (isColor)
        return qv::BoxOf(colorValue);
    if (isFloat)
        return qv::BoxOf(floatValue);
    if (isInt)
        return qv::BoxOf(intValue);
    // A value set as a double was narrowed to float, so it comes back as a boxed float, and
    // GetValueType reports float to match.
    if (isSecondFloat)
        return qv::BoxOf(secondFloatValue);
    if (isVector2)
        return qv::BoxOf(vector2Value);
    if (isVector3)
        return qv::BoxOf(vector3Value);
    if (isVector4)
        return qv::BoxOf(vector4Value);
    if (isString)
        return stringValue;
    if (isObject)
        return objectValue;
    return nullptr;
}

qv::Ref<System::Type> CutsceneValue::GetValueType()
{
    const qv::TypeInfo* cls = nullptr;
    if (isBool)
        cls = qv::TypeOf<bool>();
    else if (isColor)
        cls = qv::TypeOf<Color>();
    else if (isFloat || isInt)
        cls = isFloat ? qv::TypeOf<float>() : qv::TypeOf<int32_t>();
    else if (isSecondFloat)
        cls = qv::TypeOf<float>();
    else if (isVector2)
        cls = qv::TypeOf<Vector2>();
    else if (isVector3)
        cls = qv::TypeOf<Vector3>();
    else if (isVector4)
        cls = qv::TypeOf<Vector4>();
    else if (isString)
        cls = qv::TypeOf<System::String>();
    else if (isObject)
        cls = objectValue.IsNull() ? nullptr : objectValue->GetClass();
    // Null covers two cases: no flag is set, or the object flag is set while its slot is empty.
    return cls == nullptr ? nullptr : qv::GetTypeObject(cls);
}
} // namespace Game
