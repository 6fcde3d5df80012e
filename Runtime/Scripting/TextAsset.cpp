/*
 * Implements a named asset holding one string of text or bytes and one path string, and registers
 * its class. The class record carries a producer that builds instances, and Transfer moves the two
 * strings after the base class's fields, except on reference-remapping passes. Registration then
 * carries on with GameScript.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

TextAsset::TextAsset(MemLabel label) : NamedObject(label) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScript(const core::string& text, bool)
{
    m_Script = text;
    return true;
}

const core::string& TextAsset::GetScriptClassName() const
{
    // A static local, because the returned reference must stay valid after the call.
    static const core::string s_Empty;
    return s_Empty;
}

// The text's node is marked as bytes that may hold any value, not only characters.
constexpr uint32_t kTextAssetBytesMetaFlag = 0x4000000u;

template <typename TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // Text holds no references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Script, "m_Script", kNotEditableMetaFlag | kTextAssetBytesMetaFlag);
        transfer.Transfer(m_PathName, "m_PathName", kNotEditableMetaFlag);
    }
}

TARVO_IMPLEMENT_TRANSFERS(TextAsset)

namespace
{
// Text assets are 16-byte aligned.
Object* ProduceTextAsset(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(TextAsset), 16, label)) TextAsset(label);
}
} // namespace

void RegisterClass_GameScript();

void RegisterScriptAssetClasses()
{
    CompleteNativeClass({&TypeContainer<TextAsset>::rtti, TypeOf<NamedObject>(), "TextAsset", "", 49, sizeof(TextAsset),
                         &ProduceTextAsset, false, false, nullptr, nullptr, nullptr});
    RegisterClass_GameScript();
}
