/*
 * Defines the runtime type records of several exception classes and of the Action, Func, Predicate
 * and Comparison delegates. The two Throw helpers build an exception with fixed message text and
 * raise it, so callers need neither the class nor the wording. The delegate arrays hold generic
 * definitions, while the Action without parameters also gets a full record of its own, able to
 * describe its invocation and construct an instance.
 */
#include "Platform/ClassLibrary/System/Exceptions.h"

#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(System::FormatException, "System", "FormatException") {}
QV_DEFINE_TYPE(System::NotImplementedException, "System", "NotImplementedException") {}
QV_DEFINE_TYPE(System::DivideByZeroException, "System", "DivideByZeroException") {}
QV_DEFINE_TYPE(System::IO::IOException, "System.IO", "IOException") {}
QV_DEFINE_TYPE(System::IO::EndOfStreamException, "System.IO", "EndOfStreamException") {}
QV_DEFINE_TYPE(System::Reflection::TargetInvocationException, "System.Reflection", "TargetInvocationException") {}
QV_DEFINE_TYPE(System::Collections::Generic::KeyNotFoundException, "System.Collections.Generic", "KeyNotFoundException")
{
}
QV_DEFINE_TYPE(System::Globalization::CultureNotFoundException, "System.Globalization", "CultureNotFoundException") {}

namespace qv
{
void ThrowFormat()
{
    Raise(New<System::FormatException>(QV_STR(u"Input string was not in a correct format.")));
}
void ThrowKeyNotFound()
{
    Raise(New<System::Collections::Generic::KeyNotFoundException>(
        QV_STR(u"The given key was not present in the dictionary.")));
}

// These definitions share one shape, with a fixed size of 16 and null for the trailing hooks. The
// Action<> record at the end passes its real sizeof and its describe and construct functions
// instead.
#define QV_DELEGATE_DEF(name)                                                                                          \
    TypeInfo(name, "System", &System::MulticastDelegate::s_Type, 16, kTypeDelegate | kTypeGenericDef,                  \
             kTypeAttrPublic | kTypeAttrSealed, kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
TypeInfo g_ActionDefs[5] = {QV_DELEGATE_DEF("Action"), QV_DELEGATE_DEF("Action`1"), QV_DELEGATE_DEF("Action`2"),
                            QV_DELEGATE_DEF("Action`3"), QV_DELEGATE_DEF("Action`4")};
// Indexed by parameter count with the result left out: g_FuncDefs[2] is Func`3, two parameters and
// a result.
TypeInfo g_FuncDefs[5] = {QV_DELEGATE_DEF("Func`1"), QV_DELEGATE_DEF("Func`2"), QV_DELEGATE_DEF("Func`3"),
                          QV_DELEGATE_DEF("Func`4"), QV_DELEGATE_DEF("Func`5")};
TypeInfo g_PredicateDef = QV_DELEGATE_DEF("Predicate`1");
TypeInfo g_ComparisonDef = QV_DELEGATE_DEF("Comparison`1");
#undef QV_DELEGATE_DEF
} // namespace qv

::qv::TypeInfo System::Action<>::s_Type("Action", "System", &System::MulticastDelegate::s_Type,
                                        sizeof(System::Action<>), qv::kTypeDelegate,
                                        qv::kTypeAttrPublic | qv::kTypeAttrSealed, qv::kElemClass, nullptr, nullptr,
                                        &qv::DescribeDelegateInvoke<System::Action<>>, nullptr,
                                        &qv::ConstructUninit<System::Action<>>, nullptr);
