#pragma once
// The game's managed assembly, "TarvoGame.dll": its classes carry an empty managed namespace, so
// scene data, saves and GetComponent(string) use their plain names.
namespace qv
{
class Assembly;
}

namespace Game
{
// Registers the hand-written game classes; null when the assembly cannot be created. The room
// graphs (Game/Graphs) register into the same assembly after it.
qv::Assembly* RegisterGameAssembly();
} // namespace Game
