/*
 * Turns the content fields read from the managed side into the borrowed native form the controls
 * draw from, and keeps two static buffers for the results.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Runtime/Core/Logging/Log.h"

void ConvertGUIContent(const ManagedGUIContentFields* managed, GUIContent& out)
{
    if (managed == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        out.text.BorrowCharacters(nullptr, 0);
        out.tooltip.BorrowCharacters(nullptr, 0);
        out.image = 0;
        return;
    }
    out.text.BorrowCharacters(managed->text, managed->textLength);
    out.tooltip.BorrowCharacters(managed->tooltip, managed->tooltipLength);
    out.image = managed->image;
}

GUIContent& GetGUIContentBuffer()
{
    // Each call returns this same object, so a second conversion into it replaces the first.
    static GUIContent s_Content;
    return s_Content;
}

GUIContent& GetPrefixLabelContentBuffer()
{
    static GUIContent s_Content;
    return s_Content;
}
