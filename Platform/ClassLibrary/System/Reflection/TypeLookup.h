#pragma once
// Reflection by name: a type by its (assembly-qualified) name, and an instance method by name and
// parameter types under the class library's default binding.
#include "Platform/Qorvex/Runtime.h"

#include <cstddef>
#include <string_view>

namespace System::Reflection
{
// Type.GetType(name, throwOnError: false): "Namespace.Type[+Nested][, Assembly[, Version=...]]".
// Without an assembly part the class library's assembly is searched. Null when nothing is found or
// the text is not a type name.
qv::Ref<Type> GetTypeByName(std::string_view name);
// Whether the text carries an assembly part (a top-level comma after the type name).
bool HasAssemblyPart(std::string_view name);

// Type.GetMethod(name, instance | public | non-public, default binder, argumentTypes, no
// modifiers): an instance method of the class or a base named `name` whose parameters take the
// argument types, an exact match preferred over one the arguments convert to (a class to its base
// or an interface, anything to System.Object, a primitive number to a wider one). Null when none.
const qv::MethodInfo* FindInstanceMethod(const qv::TypeInfo* type, const char* name,
                                         const qv::TypeInfo* const* argumentTypes, size_t argumentCount);
} // namespace System::Reflection
