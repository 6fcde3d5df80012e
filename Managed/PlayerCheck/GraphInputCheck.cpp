#include "Managed/PlayerCheck/GraphInputCheck.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>
#include <string>

QV_DEFINE_TYPE(PlayerCheck::GraphInputCheck, "PlayerCheck", "GraphInputCheck")
{
    t.Method<&GraphInputCheck::CallInput>("CallInput");
}

namespace PlayerCheck
{
namespace
{
constexpr const char* kLogicField = "logic";
// The generator marks each exposed input, and only those, with its friendly name.
constexpr const char* kFriendlyNameAttribute = "MetaFriendlyName";

const char* FriendlyNameOf(const qv::MethodInfo& m)
{
    for (uint32_t i = 0; i < m.attributeCount; ++i)
        if (m.attributes[i].type != nullptr && std::strcmp(m.attributes[i].type->name, kFriendlyNameAttribute) == 0)
            return m.attributes[i].text != nullptr ? m.attributes[i].text : "";
    return nullptr;
}

// An exposed input by friendly name first (an input "Start" is the method StartInput), then by its
// method's name; never one of the graph's own steps, which carry no friendly name.
const qv::MethodInfo* FindInput(const qv::TypeInfo* type, const std::string& name)
{
    const qv::MethodInfo* byMethod = nullptr;
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::MethodInfo* m : t->methods)
        {
            if (!m->IsInstance() || m->paramCount != 0)
                continue;
            const char* friendly = FriendlyNameOf(*m);
            if (friendly == nullptr)
                continue;
            if (name == friendly)
                return m;
            if (byMethod == nullptr && name == m->name)
                byMethod = m;
        }
    }
    return byMethod;
}
} // namespace

qv::Ref<System::Object> GraphLogicOf(const qv::Ref<TarvoEngine::Component>& component)
{
    const qv::TypeInfo* type = component->GetClass();
    qv::EnsureDescribed(type);
    const qv::FieldInfo* f = type->FindField(kLogicField);
    if (f == nullptr || f->IsStatic() || (f->flags & qv::kFieldAttrAccessMask) != qv::kFieldAttrPublic ||
        f->type->IsValueType())
        return nullptr;
    qv::Ref<System::Object> logic;
    std::memcpy(static_cast<void*>(&logic), reinterpret_cast<const char*>(component.get()) + f->offset, sizeof logic);
    return logic;
}

void GraphInputCheck::CallInput(qv::Ref<System::String> input)
{
    const std::string name = input.IsNull() ? std::string() : input->ToUtf8();
    int32_t ran = 0;
    qv::Ref<TarvoEngine::GameObject> host = get_gameObject();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> components = host->GetComponents<TarvoEngine::Component>();
    for (int32_t i = 0; !components.IsNull() && i < components->get_Length(); ++i)
    {
        qv::Ref<TarvoEngine::Component> component = (*components)[i];
        if (!qv::IsLive(component.get()))
            continue;
        qv::Ref<System::Object> logic = GraphLogicOf(component);
        if (logic.IsNull())
            continue;
        const qv::MethodInfo* method = FindInput(logic->GetClass(), name);
        if (method == nullptr)
            continue;
        ++ran;
        // The generated input logs its chain's exceptions itself; anything else is the input's own.
        System::Exception* failure = nullptr;
        qv::Invoke(method, logic.get(), nullptr, &failure);
        if (failure != nullptr)
            TarvoEngine::Debug::LogException(failure, component);
    }
    if (ran == 0)
        TarvoEngine::Debug::LogError(System::String::FromUtf8(
            ("GraphInputCheck: no graph on " + host->get_name()->ToUtf8() + " has the input '" + name + "'").c_str()));
}
} // namespace PlayerCheck
