/*
 * Keeps one lazily made registry of rectangular clippers and runs them in a single pass. Clippers
 * join through Register and leave through Unregister, both reaching the shared list through
 * Instance; CullAll then calls ApplyClipping on each entry in turn.
 */
#include "Managed/UI/Rendering/RectClipperRegistry.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"

QV_DEFINE_INTERFACE(TarvoEngine::UI::IRectClipper, "TarvoEngine.UI", "IRectClipper") {}

QV_DEFINE_TYPE(TarvoEngine::UI::RectClipperRegistry, "TarvoEngine.UI", "RectClipperRegistry")
{
    t.StaticField("s_Instance", &TarvoEngine::UI::RectClipperRegistry::Statics::s_Instance, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
qv::Ref<RectClipperRegistry> RectClipperRegistry::Instance()
{
    Statics& s = S();
    if (s.s_Instance.IsNull())
        s.s_Instance = qv::New<RectClipperRegistry>();
    return s.s_Instance;
}

void RectClipperRegistry::Register(qv::Ref<IRectClipper> clipper)
{
    if (clipper.IsNull())
        return;
    Instance()->m_Clippers->AddUnique(clipper);
}

void RectClipperRegistry::Unregister(qv::Ref<IRectClipper> clipper)
{
    Instance()->m_Clippers->Remove(clipper);
}

void RectClipperRegistry::CullAll()
{
    // Count is read again at each step, so a clipper that leaves during the pass cannot push the
    // index past the end.
    for (int32_t i = 0; i < m_Clippers->Count(); ++i)
    {
        qv::Ref<IRectClipper> clipper = m_Clippers->get_Item(i);
        try
        {
            clipper->ApplyClipping();
        }
        catch (System::Exception* e)
        {
            qv::Ref<TarvoEngine::Component> component = qv::As<TarvoEngine::Component>(clipper);
            // This stays null for a clipper that is no component, and the exception is then logged
            // without a context.
            qv::Ref<TarvoEngine::Object> context;
            if (component != nullptr)
                context = component->get_transform();
            TarvoEngine::Debug::LogException(e, context);
        }
    }
}
} // namespace TarvoEngine::UI
