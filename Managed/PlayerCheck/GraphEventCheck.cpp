/*
 * Hooks a logger onto the delegate fields of a host object's graph logic, by reflection alone.
 * Start finds the host by name, takes the logic object behind each of its components and adds a
 * new GraphEventListener to each instance delegate field it finds there. A later raise of such a
 * field calls OnRaised, which prints the names Start stored in that listener.
 */
#include "Managed/PlayerCheck/GraphEventCheck.h"

#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(PlayerCheck::GraphEventCheck, "PlayerCheck", "GraphEventCheck")
{
    t.Method<&GraphEventCheck::Start>("Start", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::GraphEventListener, "PlayerCheck", "GraphEventListener")
{
    t.Method<&GraphEventListener::OnRaised>("OnRaised");
}

namespace PlayerCheck
{
void GraphEventCheck::Start()
{
    // Converted before the lookup so that the error can quote it; a null host is quoted as ''.
    const std::string hostName = host.IsNull() ? std::string() : host->ToUtf8();
    qv::Ref<TarvoEngine::GameObject> hostObject = TarvoEngine::GameObject::Find(host);
    if (!qv::IsLive(hostObject.get()))
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8(("GraphEventCheck: no object is named '" + hostName + "'").c_str()));
        return;
    }
    const qv::MethodInfo* onRaised = qv::FindMethod(&GraphEventListener::s_Type, "OnRaised", 2);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> components =
        hostObject->GetComponents<TarvoEngine::Component>();
    for (int32_t i = 0; !components.IsNull() && i < components->get_Length(); ++i)
    {
        qv::Ref<System::Object> logic = GraphLogicOf((*components)[i]);
        if (logic.IsNull())
            continue;
        const qv::TypeInfo* type = logic->GetClass();
        qv::EnsureDescribed(type);
        // A graph event is a delegate field of the logic class (its add_ and remove_ are the
        // generated code's own): the listener joins the field's list as add_ would.
        for (const qv::FieldInfo& field : type->fields)
        {
            const qv::FieldInfo* f = &field;
            // The null test on the type has to come before HasParent is called through it.
            if (f->IsStatic() || f->type == nullptr || !f->type->HasParent(&System::MulticastDelegate::s_Type))
                continue;
            // One listener per field: a raise passes only sender and args, so the event's name has
            // to come from the delegate's target.
            qv::Ref<GraphEventListener> listener = qv::New<GraphEventListener>();
            listener->host = host;
            listener->name = System::String::FromUtf8(f->name);
            // Built with the field's own delegate type, because Combine rejects delegates of
            // different types.
            qv::Ref<System::Delegate> handler = System::CreateDelegate(qv::GetTypeObject(f->type), listener,
                                                                       System::Reflection::MethodInfo::For(onRaised));
            // The field lies at the object's base plus its offset. Combine returns the handler
            // alone for an empty field and otherwise appends it, so handlers already there still
            // run.
            auto* slot = reinterpret_cast<qv::Ref<System::Delegate>*>(reinterpret_cast<char*>(logic.get()) + f->offset);
            *slot = System::Delegate::Combine(*slot, handler);
        }
    }
}

void GraphEventListener::OnRaised(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    TarvoEngine::Debug::Log(
        System::String::FromUtf8(("GraphEventCheck: " + host->ToUtf8() + " raised " + name->ToUtf8() + " at frame " +
                                  std::to_string(TarvoEngine::Time::get_frameCount()))
                                     .c_str()));
}
} // namespace PlayerCheck
