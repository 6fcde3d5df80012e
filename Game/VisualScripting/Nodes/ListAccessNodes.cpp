/*
 * Registers the list access node of each element type with its title, menu path and description,
 * and holds the one logging function that the header's templates share. The picking itself is in
 * those templates.
 */
#include "Game/VisualScripting/Nodes/ListAccessNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// Word is pasted into every text: for Int the title is "Access List (Int)" and the path ends in
// "Lists/Int".
#define GAME_DEFINE_LIST_ACCESS_NODE_(Name, Word, T)                                                                   \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Access List (" #Word ")", "Actions/Variables/Lists/" #Word);                                  \
        qv::AppendMeta(t.Type().attributes,                                                                            \
                       qv::AttributeUse{&MetaDescription::s_Type, "Access different elements in a " #Word              \
                                                                  " List. Can access first, last, random or by "       \
                                                                  "index."});                                          \
        t.Method<&Game::Name::AtIndex>("AtIndex").Attr(&MetaFriendlyName::s_Type, "At Index");                         \
    }
GAME_LIST_ACCESS_KINDS(GAME_DEFINE_LIST_ACCESS_NODE_)
#undef GAME_DEFINE_LIST_ACCESS_NODE_

namespace Game
{
// Not a template, so all element types log through this single call.
void LogListIndexError(const char* text)
{
    GraphRuntime::Log(System::String::FromUtf8(text), 2);
}
} // namespace Game
