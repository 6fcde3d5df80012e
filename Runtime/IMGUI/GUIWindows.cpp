#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void DestroyGUIWindowList(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindow* window : list->windows)
        TARVO_DELETE(window, kMemEditorGui);
    if (list->modal != nullptr)
        TARVO_DELETE(list->modal, kMemEditorGui);
    TARVO_DELETE(list, kMemEditorGui);
}
