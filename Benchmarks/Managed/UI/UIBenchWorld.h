#pragma once
// The UI benchmarks' scripting world: the class library, the engine and UI assemblies with every
// internal call, the benchmarks' own scripts, and the mesh, rendering, camera and canvas classes. Made once per
// process.
namespace qv
{
struct Assembly;
}

namespace UIBench
{
void EnsureWorld();
// The graphic benchmark's scripts, into the benchmarks' assembly.
void RegisterGraphicBenchTypes(qv::Assembly* assembly);
// The clipping benchmark's targets, into the benchmarks' assembly.
void RegisterClipBenchTypes(qv::Assembly* assembly);
} // namespace UIBench
