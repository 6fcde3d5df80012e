/*
 * Registers two families of list editing nodes with reflection, one working by value and one by
 * index. Each macro describes one node type and names its methods, and the kinds macros from the
 * header then repeat it for each element type.
 */
#include "Game/VisualScripting/Nodes/ListModificationNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// The method pointers are checked by the compiler, but the quoted names beside them are not, so a
// renamed method needs its string changed as well.
#define GAME_DEFINE_MODIFY_LIST_NODE_(Name, Word, T)                                                                   \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Modify List (" #Word ")", "Actions/Variables/Lists/" #Word);                                  \
        t.Method<&Game::Name::AddToList>("AddToList").Attr(&MetaFriendlyName::s_Type, "Add To List");                  \
        t.Method<&Game::Name::RemoveFromList>("RemoveFromList").Attr(&MetaFriendlyName::s_Type, "Remove From List");   \
        t.Method<&Game::Name::EmptyList>("EmptyList").Attr(&MetaFriendlyName::s_Type, "Empty List");                   \
    }
// RemoveFromList appears in both families without a clash, because each is registered on its own
// type and the two take different parameters.
#define GAME_DEFINE_MODIFY_LIST_BY_INDEX_NODE_(Name, Word, T)                                                          \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Modify List By Index (" #Word ")", "Actions/Variables/Lists/" #Word);                         \
        t.Method<&Game::Name::InsertIntoList>("InsertIntoList").Attr(&MetaFriendlyName::s_Type, "Insert Into List");   \
        t.Method<&Game::Name::RemoveFromList>("RemoveFromList").Attr(&MetaFriendlyName::s_Type, "Remove From List");   \
    }
// The kinds macros come from the header, so a type added to their shared list is both declared and
// registered.
GAME_MODIFY_LIST_KINDS(GAME_DEFINE_MODIFY_LIST_NODE_)
GAME_MODIFY_LIST_BY_INDEX_KINDS(GAME_DEFINE_MODIFY_LIST_BY_INDEX_NODE_)
#undef GAME_DEFINE_MODIFY_LIST_NODE_
#undef GAME_DEFINE_MODIFY_LIST_BY_INDEX_NODE_
