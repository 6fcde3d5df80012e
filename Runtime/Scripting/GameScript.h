#pragma once
// The script asset (class ID 115): names one managed class by assembly, namespace and class name
// and holds a counted reference to that class's shared script cache.
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

struct GameScriptCache;

class GameScript : public TextAsset
{
    TARVO_DECLARE_OBJECT_CLASS(GameScript, TextAsset)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit GameScript(MemLabel label);
    ~GameScript() override;

    void ReleaseBeforeDestroy() override;
    // Rebuilds the cache unless the mode contains 2.
    void OnAfterLoad(uint32_t mode) override;
    void PrepareLoadedData() override;
    const core::string& GetScriptClassName() const override { return m_ClassName; }

    // Sets text, names and flag, zeroes the properties hash and lists the asset among the
    // initialised script assets.
    void Init(const core::string& text, const core::string& className, const core::string& classNamespace,
              const core::string& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);

    // Finds the class (the core library for "mscorlib.dll", else the first loaded assembly of that
    // file name holding it) and takes a reference to its cache in place of the old one.
    void RebuildScriptCache();
    void ReleaseScriptCache();
    GameScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The cache's class, or null.
    ScriptingClassPtr GetClass() const;
    // The cache's kind, -1 without a cache.
    int GetScriptType() const;
    // "Namespace.Class", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    const SerializedHash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const SerializedHash128& hash) { m_PropertiesHash = hash; }

    static const char* GetTypeString() { return "GameScript"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    template <typename TransferFunction> void TransferOldAssemblyIdentifier(TransferFunction& transfer);

    int32_t m_ExecutionOrder = 0;
    SerializedHash128 m_PropertiesHash;
    GameScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A new script asset for a class no loaded script asset names (a component added by managed type).
GameScript* CreateGameScriptForClass(ScriptingClassPtr klass);
// "Namespace.Class" (split at the last dot) or a bare class name: the first initialised script
// asset, in instance-ID order, that still resolves (resolving may load it) and matches.
GameScript* FindScriptByClassName(const char* name);
// The first resolvable initialised script asset whose cache class is `klass`.
GameScript* FindScriptByClass(ScriptingClassPtr klass);
// The instance IDs of every initialised script asset: ascending, without duplicates.
const int32_t* GetInitializedScriptIDs(size_t* count);
// Forgets them (the script manager's clean-up).
void ClearInitializedScriptIDs();
