#pragma once
// Helpers shared by the class-library suites.
#include "Platform/Qorvex/Runtime.h"

#include <string>
#include <string_view>

namespace classlib_test
{
// The class of the managed exception `f` raises; null when it raises none.
template <class F> const qv::TypeInfo* ThrownClass(F&& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e ? e->GetClass() : nullptr;
}

inline qv::Ref<System::String> S(std::string_view utf8)
{
    return System::String::FromUtf8(utf8);
}

inline std::string U(qv::Ref<System::String> s)
{
    return s ? s->ToUtf8() : std::string("(null)");
}
} // namespace classlib_test
