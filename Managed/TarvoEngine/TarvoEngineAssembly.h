#pragma once
// Registration list of the engine's managed API assembly ("TarvoEngine.dll").
namespace qv
{
struct Assembly;
}

// Registers every class of the assembly (idempotent) and returns it.
qv::Assembly* RegisterTarvoEngineAssembly();
