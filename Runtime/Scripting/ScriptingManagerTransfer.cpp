// The script manager's stored form.
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingManager.h"

class GameScript;

namespace
{
// The scripts of the build as stored: a "set" node holding an array of script references. In memory
// the manager keeps their instance IDs.
struct StoredScriptSet
{
    dynamic_array<PPtr<GameScript>> scripts{kMemScriptManager};
};
} // namespace

template <> struct ExternalTransfer<StoredScriptSet>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "set"; }
    template <typename TF> static void Transfer(StoredScriptSet& set, TF& t)
    {
        t.TransferSTLStyleArray(set.scripts, 0);
    }
};

template <typename TransferFunction> void ScriptRuntimeManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    StoredScriptSet stored;
    stored.scripts.resize_uninitialized(m_Scripts.size());
    for (size_t i = 0; i < m_Scripts.size(); ++i)
        stored.scripts[i] = PPtr<GameScript>(m_Scripts[i]);
    transfer.Transfer(stored, "m_Scripts");
    // Readers fill the list and the remapper may rewrite it: take it back in every kind.
    m_Scripts.resize_uninitialized(stored.scripts.size());
    for (size_t i = 0; i < stored.scripts.size(); ++i)
        m_Scripts[i] = stored.scripts[i].GetInstanceID();
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

TARVO_IMPLEMENT_TRANSFERS(ScriptRuntimeManager)
