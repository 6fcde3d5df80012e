/*
 * Registers the check classes and the room graphs' classes with the runtime's type system, all
 * under one assembly. The checks are listed by hand; the graphs come from two generated lists,
 * which the macros below turn into registration calls. The caller gets the assembly back, or null
 * when it couldn't be had, in which case nothing has been registered.
 */
#include "Game/Graphs/GraphsAssembly.h"

#include "Game/Graphs/Check/BoxSpinnerCheck.h"
#include "Game/Graphs/Check/CardTableCheck.h"
#include "Game/Graphs/Check/CheckLogNode.h"
#include "Game/Graphs/Check/CrossbowRelayCheck.h"
#include "Game/Graphs/Check/CutsceneExtrasCheck.h"
#include "Game/Graphs/Check/DialsMazeCheck.h"
#include "Game/Graphs/Check/EffectsRoomCheck.h"
#include "Game/Graphs/Check/FaderCheck.h"
#include "Game/Graphs/Check/GridTracksCheck.h"
#include "Game/Graphs/Check/HudCheck.h"
#include "Game/Graphs/Check/HudMessageCheck.h"
#include "Game/Graphs/Check/IndicatorCheck.h"
#include "Game/Graphs/Check/LabDoorCompassCheck.h"
#include "Game/Graphs/Check/LabMechanismsCheck.h"
#include "Game/Graphs/Check/LabNotchedSliderCheck.h"
#include "Game/Graphs/Check/LabRotorsCheck.h"
#include "Game/Graphs/Check/LoadingScreenCheck.h"
#include "Game/Graphs/Check/MachinePartsCheck.h"
#include "Game/Graphs/Check/MechanismsBCheck.h"
#include "Game/Graphs/Check/MechanismsCCheck.h"
#include "Game/Graphs/Check/MechanismsCheck.h"
#include "Game/Graphs/Check/MessageBoxCheck.h"
#include "Game/Graphs/Check/MoveRayCheck.h"
#include "Game/Graphs/Check/PuzzleExtrasCheck.h"
#include "Game/Graphs/Check/RotatingItemsCheck.h"
#include "Game/Graphs/Check/SceneScriptsCheck.h"
#include "Game/Graphs/Check/SlidesAndPathsCheck.h"
#include "Game/Graphs/Check/SlidesChaseCheck.h"
#include "Game/Graphs/Check/SlidesTrackCheck.h"
#include "Game/Graphs/Check/TypewriterCheck.h"
#include "Game/Graphs/Check/UtilityCheck.h"
#include "Game/Graphs/Check/ValueNodesCheck.h"
#include "Platform/Qorvex/Reflection.h"

// Every room graph's logic class and component (tools/gen-graph.py writes the list).
#include "Game/Graphs/GraphClasses.inc"

namespace Game
{
// The room graphs, registered into the game's assembly after its hand-written classes.
qv::Assembly* RegisterGraphsAssembly()
{
    // Get-or-create lets these types join an assembly that other code has already set up under
    // this name, so the name must match exactly, or they would land in a separate one.
    qv::Assembly* assembly = qv::GetOrCreateAssembly("TarvoGame.dll");
    if (assembly == nullptr)
        return nullptr;
    // The hand-written list starts here. A new check needs both its header included above and a
    // line in this block; leaving out the line still compiles, but the type is then not registered
    // by this function.
    qv::RegisterType(assembly, CheckLogNode::s_Type);
    qv::RegisterType(assembly, CheckValueLogNode::s_Type);
    qv::RegisterType(assembly, CheckFloatListNode::s_Type);
    qv::RegisterType(assembly, CheckCollectNode::s_Type);
    // This class and the next share one header, ValueNodesCheck.h, so the lines here don't match
    // the includes one to one.
    qv::RegisterType(assembly, CheckTouchEvent::s_Type);
    qv::RegisterType(assembly, BallHeightCheck::s_Type);
    qv::RegisterType(assembly, CheckPlaceLogNode::s_Type);
    qv::RegisterType(assembly, CheckHitLogNode::s_Type);
    // Comes from UtilityCheck.h, whose class is named after the node and not after the file.
    qv::RegisterType(assembly, CheckFrameNode::s_Type);
    qv::RegisterType(assembly, HudMessageCheck::s_Type);
    qv::RegisterType(assembly, LoadingScreenCheck::s_Type);
    qv::RegisterType(assembly, MessageBoxCheck::s_Type);
    qv::RegisterType(assembly, FaderCheck::s_Type);
    qv::RegisterType(assembly, HudCheck::s_Type);
    qv::RegisterType(assembly, IndicatorCheck::s_Type);
    qv::RegisterType(assembly, CutsceneExtrasCheck::s_Type);
    qv::RegisterType(assembly, RotatingItemsCheck::s_Type);
    qv::RegisterType(assembly, MechanismsCheck::s_Type);
    qv::RegisterType(assembly, LabMechanismsCheck::s_Type);
    qv::RegisterType(assembly, MachinePartsCheck::s_Type);
    qv::RegisterType(assembly, TypewriterCheck::s_Type);
    qv::RegisterType(assembly, LabRotorsCheck::s_Type);
    qv::RegisterType(assembly, GridTracksCheck::s_Type);
    qv::RegisterType(assembly, CardTableCheck::s_Type);
    qv::RegisterType(assembly, BoxSpinnerCheck::s_Type);
    qv::RegisterType(assembly, PuzzleExtrasCheck::s_Type);
    qv::RegisterType(assembly, SceneScriptsCheck::s_Type);
    qv::RegisterType(assembly, EffectsRoomCheck::s_Type);
    qv::RegisterType(assembly, LabDoorCompassCheck::s_Type);
    qv::RegisterType(assembly, LabNotchedSliderCheck::s_Type);
    qv::RegisterType(assembly, MechanismsBCheck::s_Type);
    qv::RegisterType(assembly, DialsMazeCheck::s_Type);
    // The chase and track checks below write through this class's static Log, which needs no
    // instance, so the order of these three lines doesn't matter to them.
    qv::RegisterType(assembly, SlidesAndPathsCheck::s_Type);
    qv::RegisterType(assembly, SlidesChaseCheck::s_Type);
    qv::RegisterType(assembly, SlidesTrackCheck::s_Type);
    qv::RegisterType(assembly, MechanismsCCheck::s_Type);
    qv::RegisterType(assembly, CrossbowRelayCheck::s_Type);
// Applied to each name in the generated list. For a graph called Foo it registers Foo and, by
// pasting the tokens together, FooComponent, so both classes must exist under those names or the
// build fails.
#define GAME_GRAPH_CLASS(Graph)                                                                                        \
    qv::RegisterType(assembly, Graph::s_Type);                                                                         \
    qv::RegisterType(assembly, Graph##Component::s_Type);
    // The list macro takes another macro as its argument and expands it once per graph, so a newly
    // generated graph is registered without an edit here. The helper is undefined straight after
    // use, which keeps its name from leaking. The second list is separate because its helper names
    // a nested GraphEventArgs type: a graph without one would not compile there, so it must stay
    // out of that list.
    GAME_GRAPH_CLASSES(GAME_GRAPH_CLASS)
#undef GAME_GRAPH_CLASS
#define GAME_GRAPH_CLASS_EVENTS(Graph) qv::RegisterType(assembly, Graph::GraphEventArgs::s_Type);
    GAME_GRAPH_EVENT_CLASSES(GAME_GRAPH_CLASS_EVENTS)
#undef GAME_GRAPH_CLASS_EVENTS
    return assembly;
}
} // namespace Game
