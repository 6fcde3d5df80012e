/*
 * Keeps the object's name as an interned string from construction to destruction, replacing it
 * just when the text differs, and registers the class as abstract, with no factory.
 */
#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/NativeClassRegistration.h"

#include <cstring>

NamedObject::NamedObject(MemLabel label) : EditorExtension(label)
{
    m_Name.InitEmpty();
}

NamedObject::~NamedObject()
{
    m_Name.Release();
}

void NamedObject::SetName(const char* name)
{
    // Null becomes the empty name, so strcmp gets two valid strings.
    if (name == nullptr)
        name = "";
    // An equal name keeps the interned copy it has.
    if (strcmp(GetName(), name) == 0)
        return;
    m_Name.Create(name, GetMemoryLabel());
}

void RegisterClass_NamedObject()
{
    RegisterNativeClass({&TypeContainer<NamedObject>::rtti, TypeOf<EditorExtension>(), "NamedObject", "", 130,
                         sizeof(NamedObject), nullptr, true, false, nullptr, nullptr, nullptr});
}
