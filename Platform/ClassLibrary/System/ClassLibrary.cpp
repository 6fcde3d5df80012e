/*
 * Places the class library's types in the core library's assembly and installs number formatting.
 * RegisterClassLibrary first gets hold of that assembly, then hands it the types of one table in
 * order, and returns it to the caller. The types themselves are defined beside their classes; this
 * code only gathers their addresses.
 */
#include "Platform/ClassLibrary/System/ClassLibrary.h"

#include "Platform/ClassLibrary/System/AppDomain.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Globalization/CultureInfo.h"
#include "Platform/ClassLibrary/System/Guid.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"
#include "Platform/ClassLibrary/System/Text/Encoding.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"
#include "Platform/Qorvex/Corlib.h"

namespace qv
{
Assembly* RegisterClassLibrary()
{
    // Corlib() returns a pointer to const, while registration needs an assembly it can add to,
    // hence the cast.
    Assembly* corlib = const_cast<Assembly*>(Corlib());
    // The assembly must exist before the loop below can add to it. One that is already registered
    // is reused, so RegisterCorlib runs only when there is none.
    if (corlib == nullptr)
        corlib = RegisterCorlib();
    // The table decides what this function registers, so a new class library type needs its own
    // entry here besides its definition. The entries are addresses of type objects that exist
    // outside the function, so only the array of pointers ends with the call. Generic definitions,
    // delegate families and interfaces sit in the same list as ordinary classes and go through the
    // same call.
    TypeInfo* types[] = {
        &System::FormatException::s_Type,
        &System::NotImplementedException::s_Type,
        &System::DivideByZeroException::s_Type,
        &System::Collections::Generic::KeyNotFoundException::s_Type,
        &System::IO::IOException::s_Type,
        &System::IO::EndOfStreamException::s_Type,
        &System::Reflection::TargetInvocationException::s_Type,
        &System::Globalization::CultureNotFoundException::s_Type,
        &System::Globalization::CultureInfo::s_Type,
        &System::StringComparer::s_Type,
        &System::Text::StringBuilder::s_Type,
        &System::Text::Encoding::s_Type,
        &System::Attribute::s_Type,
        &System::AttributeUsageAttribute::s_Type,
        &System::ObsoleteAttribute::s_Type,
        &System::DateTime::s_Type,
        &System::Guid::s_Type,
        &System::Reflection::MethodInfo::s_Type,
        &System::UnhandledExceptionEventArgs::s_Type,
        &System::EventArgs::s_Type,
        &System::UnhandledExceptionEventHandler::s_Type,
        &System::AppDomain::s_Type,
        &g_ListDef,
        &g_DictionaryDef,
        &g_HashSetDef,
        &g_QueueDef,
        &g_StackDef,
        &g_KeyValuePairDef,
        &g_IEnumerableDef,
        &g_IEnumeratorDef,
        &g_KeyCollectionDef,
        &g_ValueCollectionDef,
        &System::Collections::IEnumerable::s_Type,
        &System::IComparable::s_Type,
        &System::Collections::ICollection::s_Type,
        &System::Collections::IList::s_Type,
        &System::Collections::IDictionary::s_Type,
        &System::Collections::IComparer::s_Type,
        &System::Collections::IDictionaryEnumerator::s_Type,
        &System::Collections::DictionaryEntry::s_Type,
        &System::Collections::ArrayList::s_Type,
        &System::Collections::Hashtable::s_Type,
        &System::Collections::HashtableEnumerator::s_Type,
        &g_ActionDefs[0],
        &g_ActionDefs[1],
        &g_ActionDefs[2],
        &g_ActionDefs[3],
        &g_ActionDefs[4],
        &g_FuncDefs[0],
        &g_FuncDefs[1],
        &g_FuncDefs[2],
        &g_FuncDefs[3],
        &g_FuncDefs[4],
        &g_PredicateDef,
        &g_ComparisonDef,
    };
    // Nothing here remembers an earlier run: a second call would reuse the assembly but pass all
    // these types to RegisterType again.
    for (TypeInfo* t : types)
        RegisterType(corlib, *t);
    // Installed before the assembly is returned, so a caller that waits for this function has both
    // the types and the number formatting in place.
    InstallNumberFormatting();
    return corlib;
}
} // namespace qv
