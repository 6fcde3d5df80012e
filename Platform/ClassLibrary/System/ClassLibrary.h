#pragma once
// Registration list of the class library's own classes (added to "mscorlib.dll").
namespace qv
{
struct Assembly;
// Registers the runtime's classes too, when they are not registered yet. Idempotent.
Assembly* RegisterClassLibrary();
} // namespace qv
