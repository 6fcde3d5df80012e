#pragma once
// The enabled rectangular clippers, which the rebuild registry asks once a frame, after layout and
// before any mesh is built, to clip and cull their targets. A failing clipper is logged (with its
// transform when it is a component) and the others still run.
#include "Managed/UI/Core/IndexedList.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"

namespace TarvoEngine::UI
{
class IRectClipper
{
    QV_INTERFACE(IRectClipper)
  public:
    virtual void ApplyClipping() = 0;

  protected:
    ~IRectClipper() = default;
};

using ClipperList = IndexedList<qv::Ref<IRectClipper>>;

#define TARVO_UI_RECT_CLIPPER_REGISTRY_FIELDS(F) F(private_nonserialized, qv::Ref<ClipperList>, m_Clippers, )
#define TARVO_UI_RECT_CLIPPER_REGISTRY_STATICS(F) F(private, qv::Ref<RectClipperRegistry>, s_Instance, )
class RectClipperRegistry final : public System::Object
{
    QV_CLASS(RectClipperRegistry, System::Object)
    QV_FIELDS(RectClipperRegistry, TARVO_UI_RECT_CLIPPER_REGISTRY_FIELDS)
    QV_STATICS(RectClipperRegistry, TARVO_UI_RECT_CLIPPER_REGISTRY_STATICS)
  public:
    void Constructor() { m_Clippers = qv::New<ClipperList>(); }
    // Made on the first call.
    static qv::Ref<RectClipperRegistry> Instance();
    // A null clipper is ignored; a second registration changes nothing.
    static void Register(qv::Ref<IRectClipper> clipper);
    static void Unregister(qv::Ref<IRectClipper> clipper);
    // Every registered clipper by index from 0.
    void CullAll();
};
#undef TARVO_UI_RECT_CLIPPER_REGISTRY_FIELDS
#undef TARVO_UI_RECT_CLIPPER_REGISTRY_STATICS
} // namespace TarvoEngine::UI
