#pragma once
// The text-or-bytes asset that scripts read (class ID 49); also the base of the script asset.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"

class TextAsset : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit TextAsset(MemLabel label);
    ~TextAsset() override;

    // Stores the text (or raw bytes); always succeeds.
    virtual bool SetScript(const core::string& text, bool flag);
    bool SetScriptText(const core::string& text) { return SetScript(text, false); }
    // Empty for a plain text asset; a script asset answers its class name.
    virtual const core::string& GetScriptClassName() const;

    const core::string& GetScript() const { return m_Script; }
    const core::string& GetPathName() const { return m_PathName; }
    void SetPathName(const core::string& path) { m_PathName = path; }

    static const char* GetTypeString() { return "TextAsset"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    core::string m_PathName;
    core::string m_Script;
};

// The registration step of the text asset and the script asset, which live in this layer: the
// scripting bridge's class list, named by the registration unit after the native classes.
void RegisterScriptAssetClasses();
