#pragma once
// The class library assembly ("mscorlib.dll"): the runtime's own classes are registered by
// RegisterCorlib; the class library adds its own to the same assembly.
namespace qv
{
struct Assembly;
Assembly* RegisterCorlib();
// Delegates, iterators and the other runtime classes (Delegate.cpp, Iterator.cpp).
void RegisterCorlibRuntimeTypes(Assembly* corlib);
} // namespace qv
