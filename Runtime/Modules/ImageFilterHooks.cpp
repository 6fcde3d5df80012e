/*
 * Holds the camera hook table and the re-registration source in two plain globals; both start out
 * null, so callers must test an entry before calling through it.
 */
#include "Runtime/Modules/ImageFilterHooks.h"

#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
ImageFilterHooks g_ImageFilterHooks = {};
ImageFilterSource g_ImageFilterSource = nullptr;
} // namespace

void SetImageFilterHooks(const ImageFilterHooks& hooks)
{
    g_ImageFilterHooks = hooks;
    // The add entry alone decides whether the table is reported as installed.
    NoteSeamInstalled("SetImageFilterHooks", hooks.add != nullptr);
}

const ImageFilterHooks& GetImageFilterHooks()
{
    return g_ImageFilterHooks;
}

void SetImageFilterSource(ImageFilterSource source)
{
    g_ImageFilterSource = source;
    NoteSeamInstalled("SetImageFilterSource", source != nullptr);
}

ImageFilterSource GetImageFilterSource()
{
    return g_ImageFilterSource;
}
