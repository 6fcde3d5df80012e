#pragma once
// The engine's value types as script fields hold them, and the serialization callback interface.
// The structs' layouts are the engine's own (a Vector3 is three floats, a Matrix4x4 sixteen in
// column order): the field serialization reads and writes them in place.
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// The native values, declared only: their headers are included where the values are made and read
// (SerializationTypes.cpp, the natives, the field serialization).
class Gradient;
struct RectOffsetValue;

namespace TarvoEngine
{
struct PropertyName
{
    QV_STRUCT(PropertyName)
    int32_t id;
};

// Values held by reference: the managed object owns a native value, whose address is its first
// field; the finalizer frees it. Objects made without their constructor hold none. (AnimationCurve,
// whose natives make and free its curve, is in AnimationCurve.h.)
#define TARVO_HELD_VALUE_CLASS(Name, NativeType)                                                                       \
    class Name : public System::Object                                                                                 \
    {                                                                                                                  \
        QV_CLASS(Name, System::Object)                                                                                 \
        QV_FIELDS(Name, TARVO_HELD_VALUE_FIELDS)                                                                       \
      public:                                                                                                          \
        using Native = NativeType;                                                                                     \
        static constexpr bool kHasFinalizer = true;                                                                    \
        void Constructor();                                                                                            \
        void Finalize() override;                                                                                      \
        Native* GetNative() const { return reinterpret_cast<Native*>(m_Ptr); }                                         \
    };
#define TARVO_HELD_VALUE_FIELDS(F) F(private, intptr_t, m_Ptr, )
TARVO_HELD_VALUE_CLASS(RectOffset, RectOffsetValue)
#undef TARVO_HELD_VALUE_CLASS
#undef TARVO_HELD_VALUE_FIELDS

class Gradient;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Gradient.api.h"

namespace TarvoEngine
{
// A gradient owns a native gradient (two white opaque colour keys and two alpha keys when new) from
// its constructor (Init) to Cleanup or the finalizer; Cleanup frees it once and zeroes the pointer.
#define TARVO_GRADIENT_FIELDS(F) F(private, intptr_t, m_Ptr, )
class Gradient final : public System::Object
{
    QV_CLASS(Gradient, System::Object)
    QV_FIELDS(Gradient, TARVO_GRADIENT_FIELDS)
  public:
    using Native = ::Gradient;
    static constexpr bool kHasFinalizer = true;
    void Constructor() { Init(); }
    // Cleanup, then the base finalizer (also when Cleanup raises).
    void Finalize() override;
    Native* GetNative() const { return reinterpret_cast<Native*>(m_Ptr); }
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t native) { m_Ptr = native; }

    QV_API_TarvoEngine_Gradient
};
#undef TARVO_GRADIENT_FIELDS

// Classes whose serialized fields need work before they are written or after they were read.
class ISerializationCallbackReceiver
{
    QV_INTERFACE(ISerializationCallbackReceiver)
  public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

  protected:
    ~ISerializationCallbackReceiver() = default;
};
} // namespace TarvoEngine
