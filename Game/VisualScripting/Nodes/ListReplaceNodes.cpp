/*
 * Registers the two families of list replace nodes with reflection and holds the error logging
 * that their templates call. Keeping the logger here as a plain function spares the header the
 * debug and string includes.
 */
#include "Game/VisualScripting/Nodes/ListReplaceNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

// Only the title and menu path are set; unlike the modify nodes, no method gets a friendly name
// here.
#define GAME_DEFINE_REPLACE_AT_INDEX_NODE_(Name, Word, T)                                                              \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Replace Value At Index In List (" #Word ")", "Actions/Variables/Lists/" #Word);               \
    }
#define GAME_DEFINE_REPLACE_IN_LIST_NODE_(Name, Word, T)                                                               \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Replace Value In List (" #Word ")", "Actions/Variables/Lists/" #Word);                        \
    }
GAME_REPLACE_AT_INDEX_KINDS(GAME_DEFINE_REPLACE_AT_INDEX_NODE_)
GAME_REPLACE_IN_LIST_KINDS(GAME_DEFINE_REPLACE_IN_LIST_NODE_)
#undef GAME_DEFINE_REPLACE_AT_INDEX_NODE_
#undef GAME_DEFINE_REPLACE_IN_LIST_NODE_

namespace Game
{
// For type word String and index 7 the line reads "Replace Value At Index In List (String): index
// 7 is outside the list; nothing was replaced". The type word must not be null, since a
// std::string is built from it.
void LogReplaceIndexError(const char* typeWord, int32_t index)
{
    TarvoEngine::Debug::LogError(System::String::FromUtf8("Replace Value At Index In List (" + std::string(typeWord) +
                                                          "): index " + std::to_string(index) +
                                                          " is outside the list; nothing was replaced"));
}
} // namespace Game
