#include "Managed/PlayerCheck/GraphInputCheck.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstring>
#include <string>
#include <utility>

QV_DEFINE_TYPE(PlayerCheck::GraphInputCheck, "PlayerCheck", "GraphInputCheck")
{
    t.Method<&GraphInputCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GraphInputCheck::CallInput>("CallInput");
}
QV_DEFINE_TYPE(PlayerCheck::GraphEventReport, "PlayerCheck", "GraphEventReport")
{
    t.Method<&GraphEventReport::Raised>("Raised");
}

namespace PlayerCheck
{
namespace
{
constexpr const char* kLogicField = "logic";
// The generator marks each exposed input, and only those, with its friendly name.
constexpr const char* kFriendlyNameAttribute = "MetaFriendlyName";
constexpr const char* kNodePathAttribute = "MetaNodePath";
constexpr const char* kGraphNodePath = "Graphs";
// A master nests graphs; deeper nesting than this is no graph's.
constexpr int kNestingLimit = 4;

qv::Ref<System::Object> ReadReference(const qv::Ref<System::Object>& object, const qv::FieldInfo& f)
{
    qv::Ref<System::Object> value;
    std::memcpy(static_cast<void*>(&value), reinterpret_cast<const char*>(object.get()) + f.offset, sizeof value);
    return value;
}

qv::Ref<System::Object> LogicOf(const qv::Ref<TarvoEngine::Component>& component)
{
    const qv::TypeInfo* type = component->GetClass();
    qv::EnsureDescribed(type);
    const qv::FieldInfo* f = type->FindField(kLogicField);
    if (f == nullptr || f->IsStatic() || (f->flags & qv::kFieldAttrAccessMask) != qv::kFieldAttrPublic ||
        f->type->IsValueType())
        return nullptr;
    return ReadReference(component, *f);
}

const char* FriendlyNameOf(const qv::AttributeUse* attributes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (attributes[i].type != nullptr && std::strcmp(attributes[i].type->name, kFriendlyNameAttribute) == 0)
            return attributes[i].text != nullptr ? attributes[i].text : "";
    return nullptr;
}

// The logic objects of the graphs on `host`, one per graph component.
template <class F> void ForEachLogic(const qv::Ref<TarvoEngine::GameObject>& host, F&& visit)
{
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> components = host->GetComponents<TarvoEngine::Component>();
    for (int32_t i = 0; !components.IsNull() && i < components->get_Length(); ++i)
    {
        qv::Ref<TarvoEngine::Component> component = (*components)[i];
        if (!qv::IsLive(component.get()))
            continue;
        if (qv::Ref<System::Object> logic = LogicOf(component); !logic.IsNull())
            visit(component, logic);
    }
}

// An exposed event is a delegate field the generator marks with its friendly name; the report joins
// its invocation list.
void Subscribe(const qv::Ref<System::Object>& logic, const qv::FieldInfo& f, const qv::Ref<System::String>& host)
{
    qv::Ref<GraphEventReport> report = qv::New<GraphEventReport>();
    report->host = host;
    report->eventName = System::String::FromUtf8(FriendlyNameOf(f.attributes, f.attributeCount));
    static const qv::MethodInfo* raised = qv::FindMethod(&GraphEventReport::s_Type, "Raised", 2);
    qv::Ref<System::Delegate> handler =
        System::CreateDelegate(qv::GetTypeObject(f.type), report, System::Reflection::MethodInfo::For(raised));
    qv::Ref<System::Delegate> list = qv::As<System::Delegate>(ReadReference(logic, f));
    list = System::Delegate::Combine(list, handler);
    std::memcpy(reinterpret_cast<char*>(logic.get()) + f.offset, static_cast<const void*>(&list), sizeof list);
}

// An exposed input by friendly name first (an input "Start" is the method StartInput), then by its
// method's name; never one of the graph's own steps, which carry no friendly name. With `flag` it is
// an input of one bool parameter, else one of none.
const qv::MethodInfo* FindInput(const qv::TypeInfo* type, const std::string& name, bool flag)
{
    const qv::MethodInfo* byMethod = nullptr;
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::MethodInfo* m : t->methods)
        {
            if (!m->IsInstance() || m->paramCount != (flag ? 1u : 0u) || (flag && m->params[0] != qv::TypeOf<bool>()))
                continue;
            const char* friendly = FriendlyNameOf(m->attributes, m->attributeCount);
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

// A graph's logic class carries the node path "Graphs" (its nodes carry others).
bool IsGraphLogic(const qv::TypeInfo* type)
{
    qv::EnsureDescribed(type);
    for (const qv::AttributeUse& a : type->attributes)
        if (a.type != nullptr && std::strcmp(a.type->name, kNodePathAttribute) == 0 && a.text != nullptr &&
            std::strcmp(a.text, kGraphNodePath) == 0)
            return true;
    return false;
}

// The logic's exposed events reported under `path`, then those of the graphs it nests (a master's
// sub-graphs, under "PATH/FIELD"), so that the master's connections show in the log.
void SubscribeGraph(const qv::Ref<System::Object>& logic, const std::string& path, int depth)
{
    const qv::Ref<System::String> name = System::String::FromUtf8(path.c_str());
    for (const qv::TypeInfo* t = logic->GetClass(); t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::FieldInfo& f : t->fields)
        {
            if (f.IsStatic() || f.type == nullptr || f.type->IsValueType())
                continue;
            if (f.type->HasParent(&System::MulticastDelegate::s_Type))
            {
                if (FriendlyNameOf(f.attributes, f.attributeCount) != nullptr)
                    Subscribe(logic, f, name);
            }
            else if (depth < kNestingLimit && f.type->HasParent(&System::Object::s_Type))
            {
                qv::Ref<System::Object> nested = ReadReference(logic, f);
                if (!nested.IsNull() && nested.get() != logic.get() && IsGraphLogic(nested->GetClass()))
                    SubscribeGraph(nested, path + "/" + f.name, depth + 1);
            }
        }
    }
}
} // namespace

void GraphEventReport::Raised(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    PrintToConsole("GraphInputCheck: %s raised %s at frame %d\n", host->ToUtf8().c_str(), eventName->ToUtf8().c_str(),
                   int(TarvoEngine::Time::get_frameCount()));
}

void GraphInputCheck::Start()
{
    qv::Ref<TarvoEngine::GameObject> host = get_gameObject();
    const std::string hostName = host->get_name()->ToUtf8();
    ForEachLogic(host, [&](const qv::Ref<TarvoEngine::Component>&, const qv::Ref<System::Object>& logic)
                 { SubscribeGraph(logic, hostName, 0); });
}

void GraphInputCheck::CallInput(qv::Ref<System::String> input)
{
    std::string name = input.IsNull() ? std::string() : input->ToUtf8();
    // "NAME true" or "NAME false": an input taking one bool, given it.
    bool flag = false, value = false;
    for (const auto& [suffix, v] : {std::pair<const char*, bool>{" true", true}, {" false", false}})
    {
        const size_t n = std::strlen(suffix);
        if (!flag && name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
        {
            flag = true;
            value = v;
            name.resize(name.size() - n);
        }
    }
    int32_t ran = 0;
    qv::Ref<TarvoEngine::GameObject> host = get_gameObject();
    ForEachLogic(host,
                 [&](const qv::Ref<TarvoEngine::Component>& component, const qv::Ref<System::Object>& logic)
                 {
                     const qv::MethodInfo* method = FindInput(logic->GetClass(), name, flag);
                     if (method == nullptr)
                         return;
                     bool argument = value;
                     void* args[] = {&argument};
                     ++ran;
                     // The generated input logs its chain's exceptions itself; anything else is the
                     // input's own.
                     System::Exception* failure = nullptr; // lint: allow (the boundary's out parameter)
                     qv::Invoke(method, logic.get(), flag ? args : nullptr, &failure);
                     if (failure != nullptr)
                         TarvoEngine::Debug::LogException(failure, component);
                 });
    if (ran == 0)
        TarvoEngine::Debug::LogError(System::String::FromUtf8(
            ("GraphInputCheck: no graph on " + host->get_name()->ToUtf8() + " has the input '" + name + "'").c_str()));
}
} // namespace PlayerCheck
