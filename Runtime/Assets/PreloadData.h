#pragma once
// The assets a scene's shared-assets file or a bundle asks to load first, with the files they
// depend on. Stored fields after the name: "m_Assets" (references) and "m_Dependencies" (paths).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PreloadData : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit PreloadData(MemLabel label);
    ~PreloadData() override;

    static const char* GetTypeString() { return "PreloadData"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }
    dynamic_array<core::string>& GetDependencies() { return m_Dependencies; }

  private:
    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
};

// Completes the class's record (its place in the class list is kept by the object layer's list).
void RegisterClass_PreloadData();
