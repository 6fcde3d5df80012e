#include "Runtime/Modules/ImageFilterHooks.h"

#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
ImageFilterHooks g_ImageFilterHooks = {};
}

void SetImageFilterHooks(const ImageFilterHooks& hooks)
{
    g_ImageFilterHooks = hooks;
    NoteSeamInstalled("SetImageFilterHooks", hooks.add != nullptr);
}

const ImageFilterHooks& GetImageFilterHooks()
{
    return g_ImageFilterHooks;
}
