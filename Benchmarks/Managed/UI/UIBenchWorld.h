#pragma once
// The UI benchmarks' scripting world: the class library, the engine and UI assemblies with every
// internal call, the benchmarks' own scripts, and the mesh classes. Made once per process.
namespace UIBench
{
void EnsureWorld();
} // namespace UIBench
