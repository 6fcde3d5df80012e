/*
 * Maps signature texts to native functions and builds those texts from type descriptions. Tables
 * reach the map through RegisterInternalCalls; a stub looks its own text up on its first call and
 * then keeps the function in its slot. A later registration under the same text therefore does not
 * reach a resolved stub until that slot is cleared. The map, the made texts and the filling of
 * tables each have a lock of their own.
 */
#include "Platform/Qorvex/InternalCalls.h"

#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Containers/StlAllocator.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace qv
{
namespace
{
std::mutex s_Lock;
// Keys are copies, so a caller's text need not outlive the registration.
typedef std::map<std::string, const void*, std::less<std::string>,
                 stl_allocator<std::pair<const std::string, const void*>, kMemScriptingNativeRuntime>>
    InternalCallMap;
// Built at first use, so a registration during static initialization finds the map constructed.
InternalCallMap& Map()
{
    static InternalCallMap map;
    return map;
}
} // namespace

void RegisterInternalCall(const char* signature, const void* fn)
{
    if (signature == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_Lock);
    // A null function is stored as well: it counts in InternalCallCount but resolves like an
    // unknown text.
    Map()[signature] = fn;
}

const void* ResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_Lock);
    auto it = Map().find(signature);
    return it != Map().end() ? it->second : nullptr;
}

// Recursive, outermost part first: an array of Inner, nested in Outer of namespace Ns, goes array,
// Inner, Outer and gives "Ns.Outer/Inner[]". A nested class takes its namespace from the outermost
// class; its own is not read.
std::string InternalCallTypeName(const TypeInfo* type)
{
    if (type == nullptr)
        return std::string();
    if (type->IsArray())
        return InternalCallTypeName(type->element) + "[]";
    if (type->declaringType != nullptr)
        return InternalCallTypeName(type->declaringType) + "/" + type->name;
    if (type->ns != nullptr && type->ns[0] != 0)
        return std::string(type->ns) + "." + type->name;
    return type->name;
}

// For class Ns.Class, name "Find" and parameters System.String and System.Int64 by reference, the
// text is "Ns.Class::Find(System.String,System.Int64&)". With no parameters it ends in "()".
const char* MakeInternalCallText(const TypeInfo* self, const char* name, const InternalCallParam* params, size_t count)
{
    std::string text = InternalCallTypeName(self) + "::" + name + "(";
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ',';
        text += InternalCallTypeName(params[i].type());
        if (params[i].byReference)
            text += '&';
    }
    text += ')';
    // Never freed: stubs and tables keep the pointers for the whole run.
    static std::mutex lock;
    static std::set<std::string>* texts = new std::set<std::string>();
    std::lock_guard<std::mutex> guard(lock);
    // Set nodes never move, so pointers handed out earlier survive later inserts. An equal text
    // finds the existing node and gives its pointer.
    return texts->insert(text).first->c_str();
}

const char* InternalCallStubText(InternalCallStubState& state, const InternalCallSignature& signature)
{
    const char* text = MakeInternalCallText(signature.self(), state.name, signature.params, signature.count);
    // Two threads may both get here for one stub; they store the same pointer, so no lock is
    // needed around the state.
    state.text.store(text, std::memory_order_release);
    return text;
}

const void* ResolveInternalCallStub(InternalCallStubState& state, const InternalCallSignature& signature)
{
    const char* text = state.text.load(std::memory_order_acquire);
    if (text == nullptr)
        text = InternalCallStubText(state, signature);
    const void* fn = ResolveInternalCall(text);
    // Raised before the slot is written: the slot stays null, and the next call looks again and
    // finds a function registered meanwhile.
    if (fn == nullptr)
        ThrowMissingInternalCall(text);
    state.slot.store(fn, std::memory_order_release);
    return fn;
}

const InternalCallEntry* FillInternalCallTable(const InternalCallSource* sources, InternalCallEntry* entries,
                                               size_t count, size_t* countOut)
{
    static std::mutex fillLock;
    {
        // Filled once; every caller passes the lock, so it sees the entries complete.
        std::lock_guard<std::mutex> guard(fillLock);
        // The first name doubles as the "filled" mark, so `entries` must start out with null
        // names. The texts made here are never null.
        if (count > 0 && entries[0].name == nullptr)
            for (size_t i = 0; i < count; ++i)
                entries[i] = {InternalCallStubText(*sources[i].state, *sources[i].state->signature),
                              sources[i].function};
    }
    *countOut = count;
    return entries;
}

void RegisterInternalCalls(InternalCallTableFn table)
{
    if (table == nullptr)
        return;
    size_t count = 0;
    // The table is built before the registry lock is taken; each entry below then locks
    // separately.
    const InternalCallEntry* entries = table(&count);
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(entries[i].name, entries[i].function);
}

bool ValidateInternalCallTable(const InternalCallEntry* entries, size_t count, std::string* problems)
{
    bool ok = true;
    auto report = [&](const char* name, const char* what)
    {
        ok = false;
        if (problems != nullptr)
            *problems += std::string(name ? name : "(null)") + ": " + what + "\n";
    };
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = entries[i].name;
        if (name == nullptr || entries[i].function == nullptr)
        {
            report(name, "no name or no function");
            continue;
        }
        const char* sep = std::strstr(name, "::");
        const char* open = sep != nullptr ? std::strchr(sep + 2, '(') : nullptr;
        const size_t length = std::strlen(name);
        // The order of the tests matters: an empty name has no "::", so the chain ends before
        // name[length - 1] is read. "A::(B)" fails because '(' directly follows "::", leaving no
        // method name.
        if (sep == nullptr || sep == name || open == nullptr || open == sep + 2 || name[length - 1] != ')' ||
            std::strchr(sep + 2, ':') != nullptr || std::strchr(open + 1, '(') != nullptr)
            report(name, "not of the form Namespace.Class::method(Types)");
        // Compares with earlier entries only, so the first occurrence is not reported; a text
        // listed three times gives three lines, one for the second and two for the third.
        for (size_t j = 0; j < i; ++j)
            if (entries[j].name != nullptr && std::strcmp(entries[j].name, name) == 0)
                report(name, "listed twice");
    }
    return ok;
}

size_t InternalCallCount()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return Map().size();
}

void ThrowMissingInternalCall(const char* signature)
{
    Raise(New<System::MissingMethodException>(System::String::FromUtf8(signature ? signature : "")));
}
} // namespace qv
