/*
 * Registers the list membership node types with reflection, one per element type, giving each node
 * its title, its menu path and friendly names for its test method and two result getters.
 */
#include "Game/VisualScripting/Nodes/ListMembershipNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// The Word argument is pasted into both title and path, so String would give "Is In List (String)"
// under "Actions/Variables/Lists/String".
#define GAME_DEFINE_LIST_MEMBERSHIP_NODE_(Name, Word, T)                                                               \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Is In List (" #Word ")", "Actions/Variables/Lists/" #Word);                                   \
        t.Method<&Game::Name::TestIfInList>("TestIfInList").Attr(&MetaFriendlyName::s_Type, "Test If In List");        \
        t.Method<&Game::Name::get_InList>("get_InList").Attr(&MetaFriendlyName::s_Type, "In List");                    \
        t.Method<&Game::Name::get_NotInList>("get_NotInList").Attr(&MetaFriendlyName::s_Type, "Not In List");          \
    }
// Expands the kinds macro that also declares the classes, so declarations and registrations cover
// the same types.
GAME_LIST_MEMBERSHIP_KINDS(GAME_DEFINE_LIST_MEMBERSHIP_NODE_)
#undef GAME_DEFINE_LIST_MEMBERSHIP_NODE_
