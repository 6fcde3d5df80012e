#pragma once
// The named keyboard controls of one GUI state: a map in name order from a control's name to its
// control ID and the window it is in (-1 = not in a window). A control has at most one name.
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <functional>
#include <map>

struct GUINamedControl
{
    int32_t controlID = 0;
    int32_t windowID = -1;
};

class GUINamedControls
{
  public:
    // Every other name of the control is removed first, so a name moves and a renamed control
    // keeps only its newer name.
    void SetControlName(const char* name, int32_t controlID, int32_t windowID = -1);
    // The name of the control, "" when it has none.
    core::string GetControlName(int32_t controlID) const;
    // The entry of the name, or null.
    const GUINamedControl* FindControl(const char* name) const;
    size_t Size() const { return m_Names.size(); }

  private:
    typedef std::pair<const core::string, GUINamedControl> Entry;
    std::map<core::string, GUINamedControl, std::less<core::string>, stl_allocator<Entry, kMemEditorGui>> m_Names;
};
