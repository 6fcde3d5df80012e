/*
 * Registers the shared interpolation base and then one concrete node per table row, all under the
 * same menu path.
 */
#include "Game/VisualScripting/Nodes/InterpolationNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// The base gets no friendly name or path of its own.
QV_DEFINE_TYPE(Game::InterpolationNode, "", "InterpolationNode") {}
#define GAME_DEFINE_INTERPOLATION_NODE_(Name, Friendly, T, Interpolate, Form)                                          \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, kInterpolationNodePath);                                                             \
        t.Method<&Game::Name::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);                                       \
    }
// Each row also tags its Update with the driven-update attribute, so a new row needs no extra
// registration.
GAME_INTERPOLATION_NODE_ROWS(GAME_DEFINE_INTERPOLATION_NODE_)
#undef GAME_DEFINE_INTERPOLATION_NODE_
