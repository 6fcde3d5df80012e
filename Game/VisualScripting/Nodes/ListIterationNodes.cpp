/*
 * Registers the stepped and the automatic iteration nodes, one type definition per element type,
 * by running two definition macros over the lists of kinds from the header.
 */
#include "Game/VisualScripting/Nodes/ListIterationNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// Expands inside a type definition's body and relies on the t that is in scope there.
#define GAME_DESCRIBE_ITERATION_LINKS_(Name)                                                                           \
    t.Method<&Game::Name::get_DoneIterating>("get_DoneIterating").Attr(&MetaFriendlyName::s_Type, "Done Iterating");
#define GAME_DEFINE_FOR_EACH_NODE_(Name, Word, T)                                                                      \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "For Each In List (" #Word ")", "Actions/Variables/Lists/" #Word);                             \
        GAME_DESCRIBE_ITERATION_LINKS_(Name)                                                                           \
    }
// Differs from the stepped form in its title and in the mark on Update, which tags that method as
// the one to be driven; the stepped node has no Update.
#define GAME_DEFINE_FOR_EACH_AUTO_NODE_(Name, Word, T)                                                                 \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "For Each In List Auto (" #Word ")", "Actions/Variables/Lists/" #Word);                        \
        GAME_DESCRIBE_ITERATION_LINKS_(Name)                                                                           \
        t.Method<&Game::Name::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);                                       \
    }
// Both lists also declare the classes in the header, so a type added to the element table is
// declared and registered together.
GAME_FOR_EACH_IN_LIST_KINDS(GAME_DEFINE_FOR_EACH_NODE_)
GAME_FOR_EACH_IN_LIST_AUTO_KINDS(GAME_DEFINE_FOR_EACH_AUTO_NODE_)
#undef GAME_DEFINE_FOR_EACH_NODE_
#undef GAME_DEFINE_FOR_EACH_AUTO_NODE_
#undef GAME_DESCRIBE_ITERATION_LINKS_
