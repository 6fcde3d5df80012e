/*
 * Resolves type names given as text and picks instance methods by name and argument classes. A
 * name is cut at its top-level commas, trimmed and checked, then split into a namespace and a
 * nested path that is looked up in a single assembly. The method search climbs from the class
 * through its parents, returning an exact match at once and falling back on the first convertible
 * one. Whatever cannot be resolved gives null rather than an exception.
 */
#include "Platform/ClassLibrary/System/Reflection/TypeLookup.h"

#include "Platform/Qorvex/Primitives.h"

#include <cstring>
#include <string>

namespace System::Reflection
{
namespace
{
// The result is a view into the caller's text, so it must not outlive it.
std::string_view TrimmedView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The first comma outside brackets (generic arguments are bracketed), or npos.
size_t TopLevelComma(std::string_view text)
{
    // In "N.G[A,B],Asm" the comma at index 5 lies at depth 1 and is passed over; the one at index
    // 8 is returned.
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '[')
            ++depth;
        else if (text[i] == ']')
            --depth;
        else if (text[i] == ',' && depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// Admits ASCII letters, digits and the four marks tested below. Bracketed generic arguments, array
// suffixes and '/' are therefore refused; '/' matters because the lookup path uses it to separate
// nested classes.
bool IsTypeNameText(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.back() == '+')
        return false;
    for (char c : name)
        if (!(c == '.' || c == '+' || c == '_' || c == '`' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// Numbers widen as C# converts them implicitly.
bool WidensTo(const qv::TypeInfo* from, const qv::TypeInfo* to)
{
    using namespace qv;
    const TypeInfo* i32 = &g_Int32Type;
    if (from == &g_ByteType || from == &g_Int16Type || from == &g_UInt16Type || from == &g_SByteType)
        return to == i32 || to == &g_Int64Type || to == &g_SingleType || to == &g_DoubleType;
    if (from == i32)
        return to == &g_Int64Type || to == &g_SingleType || to == &g_DoubleType;
    // The two share a branch, but UInt32 alone also reaches Int64, which can hold all its values.
    if (from == &g_Int64Type || from == &g_UInt32Type)
        return to == &g_SingleType || to == &g_DoubleType || (from == &g_UInt32Type && to == &g_Int64Type);
    if (from == &g_SingleType)
        return to == &g_DoubleType;
    return false;
}

// The argument class must not be null, as it is dereferenced. An Object parameter accepts any
// class, value classes included.
bool Converts(const qv::TypeInfo* argument, const qv::TypeInfo* parameter)
{
    return argument == parameter || parameter == &Object::s_Type || argument->IsSubclassOf(parameter) ||
           WidensTo(argument, parameter);
}
} // namespace

bool HasAssemblyPart(std::string_view name)
{
    return TopLevelComma(name) != std::string_view::npos;
}

qv::Ref<Type> GetTypeByName(std::string_view name)
{
    const size_t comma = TopLevelComma(name);
    const std::string_view typeName = TrimmedView(name.substr(0, comma));
    std::string_view assemblyName;
    if (comma != std::string_view::npos)
    {
        assemblyName = name.substr(comma + 1);
        // Keeps the simple name and drops what follows the next comma: " Game, Version=1.0" gives
        // "Game".
        assemblyName = TrimmedView(assemblyName.substr(0, TopLevelComma(assemblyName)));
        // A comma with no assembly after it is refused, not treated as a name without an assembly.
        if (assemblyName.empty())
            return nullptr;
    }
    if (!IsTypeNameText(typeName))
        return nullptr;
    // Without an assembly part the core library alone is searched. The view is copied into a
    // string because it has no terminating zero of its own.
    const qv::Assembly* assembly =
        assemblyName.empty() ? qv::Corlib() : qv::FindAssembly(std::string(assemblyName).c_str());
    if (assembly == nullptr)
        return nullptr;
    // "Ns.Outer+Inner": the namespace ends at the last dot before the first plus.
    const size_t plus = typeName.find('+');
    // For "Ns.Outer+Inner" the dot is at 2, giving "Ns" and "Outer+Inner", which becomes
    // "Outer/Inner" below. Without a plus the whole name is searched, and without a dot the
    // namespace is empty.
    const size_t dot = typeName.substr(0, plus).rfind('.');
    const std::string ns(dot == std::string_view::npos ? std::string_view() : typeName.substr(0, dot));
    std::string path(dot == std::string_view::npos ? typeName : typeName.substr(dot + 1));
    for (char& c : path)
        if (c == '+')
            c = '/';
    const qv::TypeInfo* type = qv::FindClassByPath(assembly, ns.c_str(), path.c_str());
    return type != nullptr ? qv::GetTypeObject(type) : nullptr;
}

const qv::MethodInfo* FindInstanceMethod(const qv::TypeInfo* type, const char* name,
                                         const qv::TypeInfo* const* argumentTypes, size_t argumentCount)
{
    if (type == nullptr || name == nullptr)
        return nullptr;
    // Remembered while the search goes on, because an exact match further up the parents still
    // takes precedence over a convertible one in the class itself.
    const qv::MethodInfo* compatible = nullptr;
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (uint32_t i = 0; i < t->methods.count; ++i)
        {
            const qv::MethodInfo* m = t->methods.items[i];
            if (!m->IsInstance() || m->paramCount != argumentCount || std::strcmp(m->name, name) != 0)
                continue;
            // With no arguments both flags stay true, so the first instance method of that name
            // without parameters is returned.
            bool exact = true;
            bool converts = true;
            for (size_t p = 0; p < argumentCount; ++p)
            {
                exact = exact && m->params[p] == argumentTypes[p];
                // An argument of unknown class (null) rules out conversion, and testing it first
                // keeps Converts from dereferencing it.
                converts = converts && argumentTypes[p] != nullptr && Converts(argumentTypes[p], m->params[p]);
            }
            if (exact)
                return m;
            // The first candidate is kept, so the class nearest to the start wins, then table
            // order; conversions are not ranked by closeness.
            if (converts && compatible == nullptr)
                compatible = m;
        }
    }
    return compatible;
}
} // namespace System::Reflection
