#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/TextRendering/Font.h"

void RegisterTextRenderingClasses()
{
    CompleteNativeClass({&TypeContainer<Font>::rtti, TypeOf<NamedObject>(), "Font", "TextRendering", 128, sizeof(Font),
                         &ProduceObjectOfClass<Font>, false, false, &InitializeFontClass, nullptr, &CleanupFontClass});
}

void RegisterTextRenderingModule()
{
    RegisterTextRenderingClasses();
}
