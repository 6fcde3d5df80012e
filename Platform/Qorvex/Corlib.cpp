// Registration list of the runtime's own classes in "mscorlib.dll".
#include "Platform/Qorvex/Corlib.h"

#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Type.h"

namespace qv
{
Assembly* RegisterCorlib()
{
    Assembly* a = GetOrCreateAssembly("mscorlib.dll");
    TypeInfo* types[] = {
        &System::Object::s_Type,
        &g_ValueTypeType,
        &g_EnumType,
        &g_BooleanType,
        &g_CharType,
        &g_SByteType,
        &g_ByteType,
        &g_Int16Type,
        &g_UInt16Type,
        &g_Int32Type,
        &g_UInt32Type,
        &g_Int64Type,
        &g_UInt64Type,
        &g_SingleType,
        &g_DoubleType,
        &g_IntPtrType,
        &g_UIntPtrType,
        &g_VoidType,
        &System::String::s_Type,
        &System::Array::s_Type,
        &System::Type::s_Type,
        &System::Exception::s_Type,
        &System::SystemException::s_Type,
        &System::NullReferenceException::s_Type,
        &System::ArgumentException::s_Type,
        &System::ArgumentNullException::s_Type,
        &System::ArgumentOutOfRangeException::s_Type,
        &System::InvalidCastException::s_Type,
        &System::IndexOutOfRangeException::s_Type,
        &System::InvalidOperationException::s_Type,
        &System::NotSupportedException::s_Type,
        &System::ArrayTypeMismatchException::s_Type,
        &System::MemberAccessException::s_Type,
        &System::MissingMemberException::s_Type,
        &System::MissingMethodException::s_Type,
        &System::TypeInitializationException::s_Type,
        &System::ExecutionEngineException::s_Type,
        &System::ArithmeticException::s_Type,
        &System::OverflowException::s_Type,
        &EngineObject::s_Type,
    };
    for (TypeInfo* t : types)
        RegisterType(a, *t);
    RegisterCorlibRuntimeTypes(a);
    return a;
}

const Assembly* Corlib()
{
    return FindAssembly("mscorlib.dll");
}
} // namespace qv
