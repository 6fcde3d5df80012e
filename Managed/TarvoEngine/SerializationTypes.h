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

class RectOffset;
class Gradient;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Gradient.api.h"
#include "Managed/TarvoEngine/RectOffset.api.h"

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

// Four integer insets (left, right, top, bottom) with rectangle arithmetic. A RectOffset made by a
// constructor owns its native record (Init) and frees it in its finalizer; a view made by a style
// points into the style's record and keeps the style alive through m_SourceStyle, freeing nothing.
// Cleanup frees an owned record once and clears the pointer; later calls raise "GetRef".
#define TARVO_RECT_OFFSET_FIELDS(F)                                                                                    \
    F(private, intptr_t, m_Ptr, )                                                                                      \
    F(private, qv::Ref<System::Object>, m_SourceStyle, )
class RectOffset final : public System::Object
{
    QV_CLASS(RectOffset, System::Object)
    QV_FIELDS(RectOffset, TARVO_RECT_OFFSET_FIELDS)
  public:
    using Native = RectOffsetValue;
    static constexpr bool kHasFinalizer = true;
    void Constructor() { Init(); }
    // Init, then the four setters in this order.
    RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // A view into a style's record.
    RectOffset(qv::Ref<System::Object> sourceStyle, intptr_t native);
    // Cleanup only for an offset that owns its record; then the base finalizer.
    void Finalize() override;
    Native* GetNative() const { return reinterpret_cast<Native*>(m_Ptr); }
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t native) { m_Ptr = native; }
    qv::Ref<System::Object> GetSourceStyle() const { return m_SourceStyle; }
    qv::Ref<System::String> ToString() override;

    QV_API_TarvoEngine_RectOffset
};
#undef TARVO_RECT_OFFSET_FIELDS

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
