#pragma once
// Units of the mixing graph and the connections between them. Every change of the graph waits for
// the block the mixer thread is processing, so once release() answers, the unit's callbacks are
// never called again.
#include "Platform/FMOD/FMODCommon.h"

namespace FMOD
{
class DSP
{
  public:
    // Disconnects the unit (a unit of a group's chain is spliced out), calls its release callback
    // and frees it.
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    // Takes the unit out of the graph (a unit of a group's chain is spliced out) and keeps it.
    FMOD_RESULT remove();
    // Connects `input` to this unit; FMOD_ERR_DSP_CONNECTION when that would make a loop.
    FMOD_RESULT addInput(DSP* input, DSPConnection** connection);
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    FMOD_RESULT getNumInputs(int* count);
    FMOD_RESULT getNumOutputs(int* count);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** connection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** connection);
    // An inactive unit outputs silence and pulls nothing from its inputs.
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    // A bypassed unit passes its input through without its read callback.
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    // Values are clamped to the parameter's range; non-finite ones answer FMOD_ERR_INVALID_FLOAT.
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valueText, int valueTextLength);
    FMOD_RESULT getNumParameters(int* count);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    FMOD_RESULT reset();
    FMOD_RESULT setUserData(void* userData);
    FMOD_RESULT getUserData(void** userData);

  protected:
    DSP() = default;
    ~DSP() = default;
    DSP(const DSP&) = delete;
    DSP& operator=(const DSP&) = delete;
};

// The link from an input unit to an output unit, with the level the input is mixed at.
class DSPConnection
{
  public:
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
    FMOD_RESULT setMix(float volume); // finite, >= 0
    FMOD_RESULT getMix(float* volume);

  protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
    DSPConnection(const DSPConnection&) = delete;
    DSPConnection& operator=(const DSPConnection&) = delete;
};
} // namespace FMOD
