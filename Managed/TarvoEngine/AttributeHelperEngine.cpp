/*
 * Answers the engine's questions about script classes by walking from a class up its parents and
 * reading the attributes registered on each one. OwnAttributes supplies the uses a single class
 * carries, and the FromText factories turn a use's text into an attribute object. Three of the
 * queries stop below GameBehaviour, while the execution order query goes on to the root. The order
 * of the walk matters, since it decides which class wins or how the results are sorted.
 */
#include "Managed/TarvoEngine/AttributeHelperEngine.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Reflection/TypeLookup.h"

#include <cstdlib>
#include <string_view>
#include <vector>

QV_DEFINE_TYPE(TarvoEngine::AttributeHelperEngine, "TarvoEngine", "AttributeHelperEngine")
{
    // The queries are registered under their managed names, as private methods.
    t.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor",
                                                                  qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::RequiredComponentsAttribute, "TarvoEngine", "RequiredComponentsAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::DefaultExecutionOrder, "TarvoEngine", "DefaultExecutionOrder") {}
QV_DEFINE_TYPE(TarvoEngine::SerializeField, "TarvoEngine", "SerializeField") {}
QV_DEFINE_TYPE(TarvoEngine::SerializePrivateVariables, "TarvoEngine", "SerializePrivateVariables") {}

namespace TarvoEngine
{
namespace
{
// The uses of `attribute` the class carries itself (not its bases').
std::vector<const qv::AttributeUse*> OwnAttributes(const qv::TypeInfo* type, const qv::TypeInfo* attribute)
{
    std::vector<const qv::AttributeUse*> uses;
    // Must come before the loop, which reads the attribute table of the type.
    qv::EnsureDescribed(type);
    for (uint32_t i = 0; i < type->attributes.count; ++i)
        if (type->attributes.items[i].type == attribute)
            uses.push_back(&type->attributes.items[i]);
    return uses;
}

const qv::TypeInfo* ClassOf(const qv::Ref<System::Type>& type)
{
    // A null type becomes a null class, which ends the callers' parent walk before its first step.
    return type.IsNull() ? nullptr : type->Class();
}
} // namespace

qv::Ref<RequiredComponentsAttribute> RequiredComponentsAttribute::FromText(const char* text)
{
    qv::Ref<RequiredComponentsAttribute> attribute = qv::New<RequiredComponentsAttribute>();
    std::string_view rest = text != nullptr ? text : "";
    qv::Ref<System::Type>* slots[] = {&attribute->requiredType0, &attribute->requiredType1, &attribute->requiredType2};
    for (qv::Ref<System::Type>* slot : slots)
    {
        // Commas belong to the assembly-qualified name, so only semicolons separate. For "A, M;;B,
        // M" slot 0 gets A, slot 1 stays null because its name is empty, and slot 2 gets B. A
        // fourth name would not be read.
        const size_t end = rest.find(';');
        const std::string_view name = rest.substr(0, end);
        if (!name.empty())
            *slot = System::Reflection::GetTypeByName(name);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed, and the last
        // name would be repeated in the remaining slots.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return attribute;
}

qv::Ref<DefaultExecutionOrder> DefaultExecutionOrder::FromText(const char* text)
{
    qv::Ref<DefaultExecutionOrder> attribute = qv::New<DefaultExecutionOrder>();
    // Missing text and text without leading digits both give 0; "-50" gives -50.
    attribute->m_Order = text != nullptr ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
    return attribute;
}

qv::Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(qv::Ref<System::Type> type)
{
    // Parent links lead only upwards, so the chain is stacked and then read backwards. If B
    // derives from A, A from GameBehaviour, and both carry the attribute, the answer is A.
    // GameBehaviour itself leaves the stack empty and yields null.
    std::vector<const qv::TypeInfo*> stack;
    for (const qv::TypeInfo* t = ClassOf(type); t != nullptr && t != &GameBehaviour::s_Type; t = t->parent)
        stack.push_back(t);
    // The most basic class first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (!OwnAttributes(*it, &SingleComponentAttribute::s_Type).empty())
            return qv::GetTypeObject(*it);
    return nullptr;
}

qv::Ref<qv::Array<qv::Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(qv::Ref<System::Type> klass)
{
    using TypeArray = qv::Array<qv::Ref<System::Type>>;
    if (klass.IsNull())
        return nullptr;
    qv::Ref<System::Collections::Generic::List<qv::Ref<System::Type>>> list;
    // Records that an attribute was seen, even one whose slots are all null. That case returns an
    // empty array, whereas no attribute at all returns null.
    bool listMade = false;
    for (const qv::TypeInfo* t = klass->Class(); t != nullptr && t != &GameBehaviour::s_Type; t = t->parent)
    {
        const std::vector<const qv::AttributeUse*> uses = OwnAttributes(t, &RequiredComponentsAttribute::s_Type);
        for (const qv::AttributeUse* use : uses)
        {
            qv::Ref<RequiredComponentsAttribute> a = RequiredComponentsAttribute::FromText(use->text);
            // The shortcut needs an empty-handed walk so far, so it also serves a subclass that
            // carries no attribute itself and whose base is the direct child. Once a derived class
            // has contributed, its entries would be lost by returning just these three slots.
            if (!listMade && uses.size() == 1 && t->parent == &GameBehaviour::s_Type)
            {
                qv::Ref<TypeArray> three = TypeArray::New(3);
                (*three)[0] = a->requiredType0;
                (*three)[1] = a->requiredType1;
                (*three)[2] = a->requiredType2;
                return three;
            }
            if (list.IsNull())
                list = qv::New<System::Collections::Generic::List<qv::Ref<System::Type>>>();
            listMade = true;
            // Entries go from the derived class to its bases, and duplicates stay: if B and its
            // base A both name X, the result is X, X.
            for (const qv::Ref<System::Type>& required : {a->requiredType0, a->requiredType1, a->requiredType2})
                if (!required.IsNull())
                    list->Add(required);
        }
    }
    if (!listMade)
        return nullptr;
    qv::Ref<TypeArray> result = TypeArray::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*result)[i] = list->get_Item(i);
    return result;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(qv::Ref<System::Type> type)
{
    // A null type raises here, unlike in the other queries, which return null or false for it.
    if (type.IsNull())
        qv::Raise(qv::New<System::ArgumentNullException>(System::String::FromUtf8("type")));
    // Inherited ones count: the class's own first, then its bases'.
    for (const qv::TypeInfo* t = type->Class(); t != nullptr; t = t->parent)
    {
        const std::vector<const qv::AttributeUse*> uses = OwnAttributes(t, &DefaultExecutionOrder::s_Type);
        // The nearest class wins: an order of 100 on the class hides one of 50 on its base. If a
        // class has several uses, the first registered counts.
        if (!uses.empty())
            return DefaultExecutionOrder::FromText(uses.front()->text)->get_order();
    }
    return 0;
}

bool AttributeHelperEngine::CheckIsEditorScript(qv::Ref<System::Type> klass)
{
    // A null class skips the loop and gives false. GameBehaviour ends the walk, so an attribute on
    // it or above it has no effect.
    for (const qv::TypeInfo* t = klass.IsNull() ? nullptr : klass->Class(); t != nullptr && t != &GameBehaviour::s_Type;
         t = t->parent)
        if (t->HasAttribute(&EditModeAttribute::s_Type))
            return true;
    return false;
}
} // namespace TarvoEngine
