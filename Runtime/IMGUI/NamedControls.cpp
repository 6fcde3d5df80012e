/*
 * Keeps the names of keyboard controls in a map, so finding a control by name is a map lookup
 * while finding a name by control ID walks the entries.
 */
#include "Runtime/IMGUI/NamedControls.h"

void GUINamedControls::SetControlName(const char* name, int32_t controlID, int32_t windowID)
{
    // A null name is treated as the empty name, here and in FindControl.
    const core::string key(name != nullptr ? name : "", kMemEditorGui);
    for (auto it = m_Names.begin(); it != m_Names.end();)
    {
        // The entry under the same key survives and is updated below.
        if (it->second.controlID == controlID && !(it->first == key))
            it = m_Names.erase(it);
        else
            ++it;
    }
    GUINamedControl& entry = m_Names[key];
    entry.controlID = controlID;
    entry.windowID = windowID;
}

core::string GUINamedControls::GetControlName(int32_t controlID) const
{
    for (const Entry& entry : m_Names)
        if (entry.second.controlID == controlID)
            return entry.first;
    return core::string();
}

const GUINamedControl* GUINamedControls::FindControl(const char* name) const
{
    const auto it = m_Names.find(core::string(name != nullptr ? name : "", kMemEditorGui));
    return it != m_Names.end() ? &it->second : nullptr;
}
