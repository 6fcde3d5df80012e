#pragma once
namespace qv
{
class Assembly;
}

namespace Game
{
// Registers every room graph's logic class and component into "TarvoGame.dll"; runs after
// RegisterGameAssembly (Game/GameAssembly.h).
qv::Assembly* RegisterGraphsAssembly();
} // namespace Game
