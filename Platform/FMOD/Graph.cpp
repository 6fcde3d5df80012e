// The mixing graph: units, their connections and the channel groups built from them.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <cmath>
#include <cstring>

namespace FMOD
{
namespace Internal
{
// Links input as a source of output: the sound runs from input to output, and one Connection
// object sits in both units' lists. It checks neither for loops nor for an existing link, so a
// caller such as addInput does that first. Null means a failed allocation, with both lists as they
// were before.
Connection* ConnectUnits(UnitObject& input, UnitObject& output, float mix)
{
    Connection* connection = KitNew<Connection>();
    if (connection == nullptr)
        return nullptr;
    connection->input = &input;
    connection->output = &output;
    connection->mix = mix;
    if (!output.inputs.PushBack(connection))
    {
        KitDelete(connection);
        return nullptr;
    }
    // The first list already holds the link at this point, so a failure here takes it out again
    // before the object is deleted. Otherwise output.inputs would keep a pointer to freed memory.
    if (!input.outputs.PushBack(connection))
    {
        output.inputs.Remove(connection);
        KitDelete(connection);
        return nullptr;
    }
    return connection;
}

// Both ends drop the pointer before the object is freed. A DSPConnection pointer that addInput,
// addDSP or getInput gave out is this same object, so it is dead after the call.
void DisconnectConnection(Connection& connection)
{
    connection.output->inputs.Remove(&connection);
    connection.input->outputs.Remove(&connection);
    KitDelete(&connection);
}

// Cuts the links on the chosen sides only. SpliceOutOfChain relies on this to drop the outputs
// while the inputs stay for the next unit.
void DisconnectUnit(UnitObject& unit, bool inputs, bool outputs)
{
    // DisconnectConnection removes the link from this very list, so each pass shortens it by one
    // and the loop ends. Taking the last entry leaves nothing to shift on this side.
    while (inputs && !unit.inputs.Empty())
        DisconnectConnection(*unit.inputs.Back());
    while (outputs && !unit.outputs.Empty())
        DisconnectConnection(*unit.outputs.Back());
}

namespace
{
// Each unit is walked once per search, however many paths lead to it.
bool FeedsUnvisited(UnitObject& target, UnitObject& from, uint64_t mark)
{
    // This test comes before the mark, so a unit counts as feeding itself and addInput refuses to
    // link a unit to itself.
    if (&target == &from)
        return true;
    if (from.visitMark == mark)
        return false;
    // Marked before its inputs are walked. In a diamond where A and B both feed from and C feeds
    // both, C is searched through A and answered false at once through B.
    from.visitMark = mark;
    for (size_t i = 0; i < from.inputs.Size(); ++i)
        if (FeedsUnvisited(target, *from.inputs[i]->input, mark))
            return true;
    return false;
}
} // namespace

// Tells whether target's sound reaches from, directly or through other units, by walking upstream
// from from. Raising the system's generation gives every search a mark of its own, so old marks
// need no clearing. The marks live in the units themselves, so two searches must not overlap; the
// callers here hold graphMutex.
bool Feeds(UnitObject& target, UnitObject& from)
{
    return FeedsUnvisited(target, from, ++from.system->visitGeneration);
}

namespace
{
// Moves every input connection of `from` onto `to`, keeping their levels.
bool MoveInputs(UnitObject& from, UnitObject& to)
{
    while (!from.inputs.Empty())
    {
        Connection* connection = from.inputs[0];
        // The link is added to the new list before it leaves the old one, so a failed growth
        // leaves it whole on from, as are the links behind it. The source unit's outputs list
        // needs no change, because the Connection object stays the same.
        if (!to.inputs.PushBack(connection))
            return false;
        from.inputs.EraseAt(0);
        connection->output = &to;
    }
    return true;
}

// Position of the unit in the group's chain, where 0 is the head. A unit that is not there gives
// the chain's size, which callers must test for.
size_t ChainIndex(GroupObject& group, UnitObject& unit)
{
    for (size_t i = 0; i < group.chain.Size(); ++i)
        if (group.chain[i] == &unit)
            return i;
    return group.chain.Size();
}
} // namespace

// Takes an added unit out of its group's chain and closes the gap. With the chain head, A, B,
// where B feeds A and A feeds head, removing A leaves B feeding head at B's old level. The unit
// ends with no outputs, including links made outside the chain.
void SpliceOutOfChain(UnitObject& unit)
{
    GroupObject* group = unit.group;
    if (group == nullptr)
        return;
    const size_t index = ChainIndex(*group, unit);
    // The head at index 0 has no unit above it to take over its inputs, so it stays where it is.
    if (index == 0 || index >= group->chain.Size())
        return;
    UnitObject& above = *group->chain[index - 1];
    // The outputs go first, so the link from unit to above is gone before the inputs move up. That
    // also frees a slot in above's list, which the first moved link can use without growing it.
    DisconnectUnit(unit, false, true);
    MoveInputs(unit, above);
    group->chain.EraseAt(index);
    unit.group = nullptr;
}

// Gives the unit two silent buffers of one block each, replacing any it had. On failure both
// pointers are null, so no half-equipped unit is left.
bool AllocateUnitBuffers(UnitObject& unit)
{
    FreeUnitBuffers(unit);
    // One float per frame and channel: a block of 1024 frames with 2 channels needs 2048 floats,
    // or 8192 bytes in each buffer. The cast comes before the multiplication, so the product is
    // computed in size_t.
    const size_t floats = static_cast<size_t>(unit.system->blockLength) * unit.system->mixChannels;
    unit.outBuffer = static_cast<float*>(KitAllocate(floats * sizeof(float), FMOD_MEMORY_DSP_BUFFER));
    unit.mixBuffer = static_cast<float*>(KitAllocate(floats * sizeof(float), FMOD_MEMORY_DSP_BUFFER));
    if (unit.outBuffer == nullptr || unit.mixBuffer == nullptr)
    {
        FreeUnitBuffers(unit);
        return false;
    }
    std::memset(unit.outBuffer, 0, floats * sizeof(float));
    std::memset(unit.mixBuffer, 0, floats * sizeof(float));
    unit.processedBlock = 0;
    unit.result = nullptr;
    return true;
}

// The blocks go back with the memory kind they were allocated with, as KitFree requires. Clearing
// the pointers keeps a later call from returning the same block twice.
void FreeUnitBuffers(UnitObject& unit)
{
    KitFree(unit.outBuffer, FMOD_MEMORY_DSP_BUFFER);
    KitFree(unit.mixBuffer, FMOD_MEMORY_DSP_BUFFER);
    unit.outBuffer = nullptr;
    unit.mixBuffer = nullptr;
}

// Makes a unit with silent buffers and enters it in the system's list, but connects it to nothing.
// The name must not be null, since strncpy reads it without a test.
UnitObject* CreateUnit(SystemObject& system, UnitKind kind, const char* name)
{
    UnitObject* unit = KitNew<UnitObject>();
    if (unit == nullptr)
        return nullptr;
    unit->system = &system;
    unit->kind = kind;
    // The callbacks are handed only &unit->state, so this pointer is the way back from there to
    // the unit.
    unit->state.instance = unit;
    std::strncpy(unit->description.name, name, sizeof unit->description.name - 1);
    // The buffers come first and the list last, so in either failure the unit is not in
    // system.units and has only its own memory to give back.
    if (!AllocateUnitBuffers(*unit) || !system.units.PushBack(unit))
    {
        FreeUnitBuffers(*unit);
        KitDelete(unit);
        return nullptr;
    }
    return unit;
}

// Splicing comes before disconnecting, so the units below stay connected to the one above. After
// that the unit leaves the system's list, and only then is its memory freed. The description's
// release callback is not called here; DSP::release does that for units made by others.
void DestroyUnit(UnitObject& unit)
{
    SpliceOutOfChain(unit);
    DisconnectUnit(unit, true, true);
    unit.system->units.Remove(&unit);
    FreeUnitBuffers(unit);
    KitFree(unit.parameters, FMOD_MEMORY_NORMAL);
    KitDelete(&unit);
}

// Makes a group whose chain holds just its head unit. It has no parent yet: AttachGroup connects
// it to one.
GroupObject* CreateGroup(SystemObject& system, const char* name)
{
    GroupObject* group = KitNew<GroupObject>();
    if (group == nullptr)
        return nullptr;
    group->system = &system;
    if (name != nullptr)
        std::strncpy(group->name, name, sizeof group->name - 1);
    UnitObject* head = CreateUnit(system, UnitKind::GroupHead, "ChannelGroup");
    // The tests run in order and stop at the first failure. The group enters system.groups last,
    // so the clean-up has no entry there to remove.
    if (head == nullptr || !group->chain.PushBack(head) || !system.groups.PushBack(group))
    {
        if (head != nullptr)
            DestroyUnit(*head);
        KitDelete(group);
        return nullptr;
    }
    // This mark makes DSP::release, DSP::remove and addDSP refuse the head, which therefore lives
    // exactly as long as its group.
    head->ownedByKit = true;
    head->group = group;
    return group;
}

// Moves a group under another parent, or detaches it when parent is null. The parent must not lie
// below the group, which addGroup checks beforehand. When memory runs out the group is left with
// no parent rather than back under the old one.
bool AttachGroup(GroupObject& group, GroupObject* parent)
{
    if (group.parent != nullptr)
        group.parent->children.Remove(&group);
    group.parent = nullptr;
    ++group.system->groupLevelsVersion;
    // Cuts the head's sound path to the old parent. Its inputs stay, so the group's own chain and
    // children come along unchanged.
    DisconnectUnit(*group.Head(), false, true);
    if (parent == nullptr)
        return true;
    if (!parent->children.PushBack(&group))
        return false;
    // Children enter at the tail of the parent's chain, so their sound passes through the parent's
    // added units before it reaches the parent's head.
    if (ConnectUnits(*group.Head(), *parent->Tail(), 1.0f) == nullptr)
    {
        parent->children.Remove(&group);
        return false;
    }
    group.parent = parent;
    return true;
}

// Takes a group apart from the outside in: voices, children, added units, its place under the
// parent, and the head last. The group pointer is dead afterwards.
void DestroyGroup(GroupObject& group)
{
    // Taken now because the steps below still need the system while the group is being emptied.
    SystemObject& system = *group.system;
    // Its voices go on in the master group (or stop being mixed when the master goes).
    while (!group.channels.Empty())
    {
        ChannelObject* voice = group.channels.Back();
        // Removed before the master is tried, so the loop ends even if the master's list cannot
        // grow; the voice then has no group.
        group.channels.EraseAt(group.channels.Size() - 1);
        GroupObject* master = !group.isMaster ? system.master : nullptr;
        voice->group = master != nullptr && master->channels.PushBack(voice) ? master : nullptr;
    }
    while (!group.children.Empty())
        AttachGroup(*group.children.Back(), group.isMaster ? nullptr : system.master);
    // Added units leave the chain disconnected: they belong to whoever made them.
    while (group.chain.Size() > 1)
    {
        // Works from the back down to index 1, so each erase shifts nothing and the head stays for
        // the last step.
        UnitObject& unit = *group.chain.Back();
        DisconnectUnit(unit, true, true);
        unit.group = nullptr;
        group.chain.EraseAt(group.chain.Size() - 1);
    }
    AttachGroup(group, nullptr);
    UnitObject* head = group.Head();
    // With no group set, SpliceOutOfChain inside DestroyUnit returns at once and does not look at
    // the chain of a group that is going away.
    head->group = nullptr;
    DestroyUnit(*head);
    system.groups.Remove(&group);
    KitDelete(&group);
}
} // namespace Internal

using namespace Internal;

// ---------------------------------------------------------------------------------------------
// DSP

FMOD_RESULT DSP::release()
{
    // Refuses a group's head; other units are freed, and the DSP pointer is dead after FMOD_OK.
    // The system is read first because its mutex must be released after the unit has left the
    // graph.
    UnitObject* unit = Impl(this);
    SystemObject& system = *unit->system;
    {
        // The lock covers only the inner block, so the release callback further down runs without
        // this hold on the graph.
        std::lock_guard<std::recursive_mutex> lock(system.graphMutex);
        if (unit->ownedByKit)
            return FMOD_ERR_UNSUPPORTED;
        SpliceOutOfChain(*unit);
        DisconnectUnit(*unit, true, true);
        EndUnitVoices(system, *unit);
        system.units.Remove(unit);
    }
    // Out of the graph: the mixer cannot reach the unit any more.
    if (unit->description.release != nullptr)
        unit->description.release(&unit->state);
    // Buffers and parameters are freed after the callback, so they still exist while it runs.
    FreeUnitBuffers(*unit);
    KitFree(unit->parameters, FMOD_MEMORY_NORMAL);
    KitDelete(unit);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* input, DSPConnection** connection)
{
    // Cleared before any test, so the caller reads null after every error.
    if (connection != nullptr)
        *connection = nullptr;
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    UnitObject* source = Impl(input);
    // Both units must share a system, because the one lock taken below guards only that system's
    // graph.
    if (source->system != unit->system)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    // A loop would never finish a block; one link per pair keeps the graph readable.
    if (Feeds(*unit, *source))
        return FMOD_ERR_DSP_CONNECTION;
    for (size_t i = 0; i < unit->inputs.Size(); ++i)
        if (unit->inputs[i]->input == source)
            return FMOD_ERR_DSP_CONNECTION;
    Connection* made = ConnectUnits(*source, *unit, 1.0f);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    if (target == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    UnitObject* other = Impl(target);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    // Looks for the target among the sources first and then among the units fed. At most one link
    // goes per call, and returning at once avoids stepping on through a list that has just
    // shifted.
    for (size_t i = 0; i < unit->inputs.Size(); ++i)
        if (unit->inputs[i]->input == other)
        {
            DisconnectConnection(*unit->inputs[i]);
            return FMOD_OK;
        }
    for (size_t i = 0; i < unit->outputs.Size(); ++i)
        if (unit->outputs[i]->output == other)
        {
            DisconnectConnection(*unit->outputs[i]);
            return FMOD_OK;
        }
    return FMOD_ERR_DSP_CONNECTION;
}

// Takes the unit out of the graph but keeps it alive with its buffers and parameters, so it can be
// added again. Units below it in a chain are joined to the one above.
FMOD_RESULT DSP::remove()
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    if (unit->ownedByKit)
        return FMOD_ERR_UNSUPPORTED;
    SpliceOutOfChain(*unit);
    DisconnectUnit(*unit, true, true);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    DisconnectUnit(*unit, inputs, outputs);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    *count = static_cast<int>(unit->inputs.Size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    *count = static_cast<int>(unit->outputs.Size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    // The index is a position in the current list and not a lasting name. When link 0 goes, the
    // former link 1 answers to 0.
    if (index < 0 || static_cast<size_t>(index) >= unit->inputs.Size())
        return FMOD_ERR_INVALID_PARAM;
    Connection* link = unit->inputs[static_cast<size_t>(index)];
    if (input != nullptr)
        *input = link->input;
    if (connection != nullptr)
        *connection = link;
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    if (index < 0 || static_cast<size_t>(index) >= unit->outputs.Size())
        return FMOD_ERR_INVALID_PARAM;
    Connection* link = unit->outputs[static_cast<size_t>(index)];
    if (output != nullptr)
        *output = link->output;
    if (connection != nullptr)
        *connection = link;
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    unit->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    *active = unit->active;
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    unit->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    *bypass = unit->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    UnitObject* unit = Impl(this);
    // NaN has to be caught here: its comparisons are all false, so it would pass through the clamp
    // below unchanged.
    if (!std::isfinite(value))
        return FMOD_ERR_INVALID_FLOAT;
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    if (index < 0 || index >= unit->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& parameter = unit->parameters[index];
    // Out-of-range values are clamped, not refused: with a range of 0 to 1, 1.7 becomes 1 and -3
    // becomes 0.
    value = value < parameter.min ? parameter.min : value > parameter.max ? parameter.max : value;
    if (unit->description.setparameter == nullptr)
        return FMOD_OK;
    // The callback runs with graphMutex held. The mutex is recursive, so the callback may call DSP
    // methods of the same system on this thread without blocking itself.
    return unit->description.setparameter(&unit->state, index, value);
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    if (index < 0 || index >= unit->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    // The default stands in when the unit has no getparameter callback; the text is then empty.
    float read = unit->parameters[index].defaultval;
    // The callback may write up to 16 characters of text.
    char text[32] = {};
    if (unit->description.getparameter != nullptr)
    {
        const FMOD_RESULT result = unit->description.getparameter(&unit->state, index, &read, text);
        if (result != FMOD_OK)
            return result;
    }
    if (value != nullptr)
        *value = read;
    if (valueText != nullptr && valueTextLength > 0)
    {
        // Copies at most one character less than the room given and then writes the terminator. A
        // length of 1 copies nothing and gives an empty string.
        std::strncpy(valueText, text, static_cast<size_t>(valueTextLength) - 1);
        valueText[valueTextLength - 1] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = Impl(this)->description.numparameters;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight)
{
    UnitObject* unit = Impl(this);
    if (name != nullptr)
    {
        // Copies the whole name field whatever the name's length, so the caller's buffer must be
        // at least that large.
        std::memcpy(name, unit->description.name, sizeof unit->description.name);
        name[sizeof unit->description.name - 1] = 0;
    }
    if (version != nullptr)
        *version = unit->description.version;
    if (channels != nullptr)
        *channels = unit->description.channels;
    if (configWidth != nullptr)
        *configWidth = 0;
    if (configHeight != nullptr)
        *configHeight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = Impl(this)->type;
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    UnitObject* unit = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->graphMutex);
    return unit->description.reset != nullptr ? unit->description.reset(&unit->state) : FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userData)
{
    // The release store pairs with the acquire load in getUserData: a thread that reads this
    // pointer also sees what was written to the data before it was set. No graph lock is needed.
    Impl(this)->userData.store(userData, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userData)
{
    if (userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userData = Impl(this)->userData.load(std::memory_order_acquire);
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// DSPConnection

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *input = Impl(this)->input;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->output;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::setMix(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    // There is no upper limit, so a mix of 2 is accepted and stored as given.
    if (volume < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(connection->output->system->graphMutex);
    connection->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(connection->output->system->graphMutex);
    *volume = connection->mix;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// ChannelGroup

FMOD_RESULT ChannelGroup::release()
{
    GroupObject* group = Impl(this);
    // FMOD_OK is 0, so the body runs only when a failure was set up for this call. The group is
    // then left untouched.
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::ReleaseChannelGroup, group->name))
        return injected;
    // The master takes over the voices and children of other groups in DestroyGroup, so it cannot
    // be released from here.
    if (group->isMaster)
        return FMOD_ERR_UNSUPPORTED;
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    DestroyGroup(*group);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    if (volume < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    // The version rises only on a real change: setting 0.5 over 0.5 leaves it alone. Mute and
    // AttachGroup raise the same counter.
    if (group->volume != volume)
        ++group->system->groupLevelsVersion;
    group->volume = volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    *volume = group->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    group->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    *paused = group->paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    if (group->mute != mute)
        ++group->system->groupLevelsVersion;
    group->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    *mute = group->mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::AddGroup))
        return injected;
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    GroupObject* added = Impl(child);
    if (added->system != group->system || added->isMaster)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    // Walks from this group up to the root. If A holds B, B.addGroup(A) meets A on the way and is
    // refused, as is adding a group to itself. Without this the parent links would form a ring and
    // this walk would not end.
    for (GroupObject* ancestor = group; ancestor != nullptr; ancestor = ancestor->parent)
        if (ancestor == added)
            return FMOD_ERR_DSP_CONNECTION;
    return AttachGroup(*added, group) ? FMOD_OK : FMOD_ERR_MEMORY;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* count)
{
    // Counts direct children only; groups below them are not included.
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    *count = static_cast<int>(group->children.Size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    if (index < 0 || static_cast<size_t>(index) >= group->children.Size())
        return FMOD_ERR_INVALID_PARAM;
    *child = group->children[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    // A null parent with FMOD_OK is a valid answer: the group is attached to nothing.
    if (parent == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    *parent = group->parent;
    return FMOD_OK;
}

// Puts the unit directly below the head, so the newest one is the last before the head. Adding B
// to the chain head, A gives head, B, A, with A feeding B and B feeding head. The unit's own
// earlier inputs stay connected.
FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (connection != nullptr)
        *connection = nullptr;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::AddDSP))
        return injected;
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupObject* group = Impl(this);
    UnitObject* unit = Impl(dsp);
    if (unit->system != group->system || unit->ownedByKit)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(group->system->graphMutex);
    // Moved, not duplicated: out of any chain and away from what it fed.
    SpliceOutOfChain(*unit);
    // Once its outputs are gone the unit feeds nothing, so hanging the head's inputs onto it
    // further down cannot close a loop.
    DisconnectUnit(*unit, false, true);
    UnitObject& head = *group->Head();
    // What remains is the unit's own inputs: if the head's sound reaches one of them, linking the
    // unit to the head would close a loop.
    if (Feeds(head, *unit))
        return FMOD_ERR_DSP_CONNECTION;
    if (!group->chain.InsertAt(1, unit))
        return FMOD_ERR_MEMORY;
    unit->group = group;
    Connection* made = ConnectUnits(*unit, head, 1.0f);
    if (made == nullptr)
    {
        group->chain.EraseAt(1);
        unit->group = nullptr;
        return FMOD_ERR_MEMORY;
    }
    // The head's earlier inputs (the chain below, or the children) now feed the new unit.
    for (size_t i = 0; i < head.inputs.Size();)
    {
        Connection* link = head.inputs[i];
        // The new link itself must stay on the head, or the unit would feed itself. A link that
        // does not fit in the unit's list also stays and keeps feeding the head directly.
        if (link == made || !unit->inputs.PushBack(link))
        {
            ++i;
            continue;
        }
        // The next link slides into place i, so i does not advance here. Only links that stay move
        // it on.
        head.inputs.EraseAt(i);
        link->output = unit;
    }
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = Impl(this)->Head();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int nameLength)
{
    if (name == nullptr || nameLength <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // Cuts a long name to fit: with a length of 5, Music comes back as Musi plus the terminator.
    std::strncpy(name, Impl(this)->name, static_cast<size_t>(nameLength) - 1);
    name[nameLength - 1] = 0;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userData)
{
    Impl(this)->userData = userData;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userData)
{
    if (userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userData = Impl(this)->userData;
    return FMOD_OK;
}
} // namespace FMOD
