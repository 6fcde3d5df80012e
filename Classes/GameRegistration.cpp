/*
 * Joins the engine's registration lists with the game's and installs the result. The joined lists
 * are built once and live until the process ends, as the engine is handed a pointer to them.
 */
#include "Classes/GameRegistration.h"

#include "Game/Bindings/GameInternalCallTables.h"
#include "Game/GameAssembly.h"
#include "Game/Graphs/GraphsAssembly.h"
#include "Runtime/Registration/EngineRegistration.h"
#include "Runtime/Scripting/RegistrationLists.h"

#include <iterator>
#include <vector>

namespace
{
#define TARVO_GAME_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kGameInternalCallTables[] = {QV_GENERATED_GAME_INTERNAL_CALL_TABLES(TARVO_GAME_TABLE_)};
#undef TARVO_GAME_TABLE_

// The room graphs join the game's assembly after its hand-written classes.
const ManagedAssemblyEntry kGameAssemblies[] = {
    {"TarvoGame.dll", &Game::RegisterGameAssembly},
    {"TarvoGame.dll", &Game::RegisterGraphsAssembly},
};

// `lists` holds raw pointers into the two vectors beside it, so a copied PlayerLists would still
// point into the original's storage.
struct PlayerLists
{
    std::vector<InternalCallTable> tables;
    std::vector<ManagedAssemblyEntry> assemblies;
    EngineRegistrationLists lists{};
};

PlayerLists MakePlayerLists()
{
    const EngineRegistrationLists& engine = GetEngineRegistrations();
    PlayerLists player;
    player.tables.assign(engine.internalCallTables, engine.internalCallTables + engine.internalCallTableCount);
    player.tables.insert(player.tables.end(), std::begin(kGameInternalCallTables), std::end(kGameInternalCallTables));
    player.assemblies.assign(engine.assemblies, engine.assemblies + engine.assemblyCount);
    player.assemblies.insert(player.assemblies.end(), std::begin(kGameAssemblies), std::end(kGameAssemblies));
    // Pointers are taken only after the last insert, since growing a vector may move its elements.
    // Modules are not copied, so the engine's own array must stay alive.
    player.lists = {engine.modules,       engine.moduleCount,       player.tables.data(),
                    player.tables.size(), player.assemblies.data(), player.assemblies.size()};
    return player;
}
} // namespace

const EngineRegistrationLists& GetPlayerRegistrations()
{
    // Built on first use: the vectors' storage stays put once the lists point into it.
    static const PlayerLists s_Lists = MakePlayerLists();
    return s_Lists.lists;
}

void InstallPlayerRegistrations()
{
    InstallEngineRegistrations();
    // Must come second: InstallEngineRegistrations sets the engine's own lists and would replace
    // these.
    SetEngineRegistrationLists(&GetPlayerRegistrations());
}
