#pragma once
// Base of every asset class: an object with a name. The name read from data is interned with the
// String label; a name set at run time with the object's own label. A name given as an interned
// text is shared by count (under the label it was made with).
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Objects/Object.h"

class NamedObject : public EditorExtension
{
    TARVO_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit NamedObject(MemLabel label);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str() ? m_Name.c_str() : ""; }
    void SetName(const char* name) override;
    // Without a copy: a material made every frame takes its shader's name this way.
    void ShareName(const InternedString& name) { m_Name = name; }

    static const char* GetTypeString() { return "NamedObject"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    InternedString m_Name;
};
