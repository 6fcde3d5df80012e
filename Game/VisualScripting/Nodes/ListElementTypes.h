#pragma once
// The seventeen element types of the graph lists, listed once for every list family: the type
// word of the class names and menu paths, the element type, and whether an automatic iteration
// node exists for it (Resolution has only the stepped form). Beside them the three per-type rules
// the families share: the exact equality that finds a value, the engine's equality that replaces
// one, and the value an iteration outputs when it has no element.
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/String.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// ROW(A, Word, T, Automatic) for each type, A passed through (a family's own row macro and its
// argument: see GAME_LIST_CLASSES).
// clang-format off
#define GAME_LIST_ELEMENT_TYPES(ROW, A) \
    ROW(A, AudioClip, qv::Ref<TarvoEngine::AudioClip>, 1) \
    ROW(A, Camera, qv::Ref<TarvoEngine::Camera>, 1) \
    ROW(A, Color, TarvoEngine::Color, 1) \
    ROW(A, Float, float, 1) \
    ROW(A, GameObject, qv::Ref<TarvoEngine::GameObject>, 1) \
    ROW(A, Int, int32_t, 1) \
    ROW(A, Int64, int64_t, 1) \
    ROW(A, KeyCode, TarvoEngine::KeyCode, 1) \
    ROW(A, Material, qv::Ref<TarvoEngine::Material>, 1) \
    ROW(A, Rect, TarvoEngine::Rect, 1) \
    ROW(A, Resolution, TarvoEngine::Resolution, 0) \
    ROW(A, String, qv::Ref<System::String>, 1) \
    ROW(A, Texture2D, qv::Ref<TarvoEngine::Texture2D>, 1) \
    ROW(A, Transform, qv::Ref<TarvoEngine::Transform>, 1) \
    ROW(A, Vector2, TarvoEngine::Vector2, 1) \
    ROW(A, Vector3, TarvoEngine::Vector3, 1) \
    ROW(A, Vector4, TarvoEngine::Vector4, 1)
// clang-format on

// X(Class, Word, T) for every type, the class named Family<Word>Node.
#define GAME_LIST_CLASSES(Family, X) GAME_LIST_ELEMENT_TYPES(GAME_LIST_CLASS_ROW_, (Family, X))
#define GAME_LIST_CLASS_ROW_(A, Word, T, Automatic) GAME_LIST_CLASS_ROW_2_(GAME_LIST_UNPACK_ A, Word, T)
#define GAME_LIST_UNPACK_(...) __VA_ARGS__
#define GAME_LIST_CLASS_ROW_2_(...) GAME_LIST_CLASS_ROW_3_(__VA_ARGS__)
#define GAME_LIST_CLASS_ROW_3_(Family, X, Word, T) X(Family##Word##Node, Word, T)
// The same over the types that have an automatic iteration node.
#define GAME_LIST_AUTOMATIC_CLASSES(Family, X) GAME_LIST_ELEMENT_TYPES(GAME_LIST_AUTOMATIC_ROW_, (Family, X))
#define GAME_LIST_AUTOMATIC_ROW_(A, Word, T, Automatic) GAME_LIST_AUTOMATIC_ROW_##Automatic##_(A, Word, T)
#define GAME_LIST_AUTOMATIC_ROW_0_(A, Word, T)
#define GAME_LIST_AUTOMATIC_ROW_1_(A, Word, T) GAME_LIST_CLASS_ROW_2_(GAME_LIST_UNPACK_ A, Word, T)

namespace Game::ListElements
{
inline bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The equality that finds a value in a list (membership and modification): the element type's
// own test, exact. Objects by identity (a null finds only a null, never a destroyed object),
// floats by == with NaN matching NaN, strings ordinal.
template <class T> bool ExactEqual(const T& a, const T& b)
{
    using namespace TarvoEngine;
    if constexpr (qv::kIsRefType<T>)
    {
        if constexpr (std::is_same_v<T, qv::Ref<System::String>>)
            return qv::StringEquals(a, b);
        else
            return a.get() == b.get();
    }
    else if constexpr (std::is_same_v<T, float>)
        return SameFloat(a, b);
    else if constexpr (std::is_same_v<T, Vector2>)
        return SameFloat(a.x, b.x) && SameFloat(a.y, b.y);
    else if constexpr (std::is_same_v<T, Vector3>)
        return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
    else if constexpr (std::is_same_v<T, Vector4>)
        return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z) && SameFloat(a.w, b.w);
    else if constexpr (std::is_same_v<T, Color>)
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    else if constexpr (std::is_same_v<T, Rect>)
        return a == b;
    else if constexpr (std::is_same_v<T, Resolution>)
        return a.m_Width == b.m_Width && a.m_Height == b.m_Height && a.m_RefreshRate == b.m_RefreshRate;
    else
        return a == b;
}

// The engine's equality (replacing by value): objects as the engine compares them (a destroyed
// object equals null), colours and vectors within the engine's squared distance, floats by ==
// (NaN never matches), strings ordinal.
template <class T> bool EngineEqual(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, qv::Ref<System::String>>)
        return qv::StringEquals(a, b);
    else if constexpr (std::is_same_v<T, TarvoEngine::Resolution>)
        return ExactEqual(a, b);
    else
        return a == b;
}

// What an iteration outputs without an element: the type's default, white for a colour.
template <class T> T EmptyValue()
{
    if constexpr (std::is_same_v<T, TarvoEngine::Color>)
        return TarvoEngine::Color{1, 1, 1, 1};
    else
        return T{};
}

// The first position of value in list, -1 when absent.
template <class T> int32_t IndexOf(const qv::Array<T>& list, const T& value)
{
    const T* data = list.Data();
    const int32_t n = list.Length();
    for (int32_t i = 0; i < n; ++i)
        if (ExactEqual(data[i], value))
            return i;
    return -1;
}
} // namespace Game::ListElements
