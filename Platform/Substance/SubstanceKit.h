#pragma once
// The procedural texture kits' stand-in: the linker (packages pushed into a handle, outputs
// re-formatted and selected, constants fixed, one linked binary out) and the engine (a handle over
// linked data, inputs set, outputs selected and computed into RGBA images handed to the host's
// output callback). It includes only itself. The package and linked-data formats, the recipes and
// the error codes are in Platform/Substance/README.md. Every call answers 0 on success.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Error codes (any non-zero code is a failure).
enum SubstanceError : int
{
    kSubstanceOK = 0,
    kSubstanceInvalidArgument = 1, // a null pointer, a wrong version, target or callback slot
    kSubstanceInvalidData = 2,     // a package or linked data that does not parse
    kSubstanceUnknownUID = 3,      // an input or output UID the handle does not have
    kSubstanceInvalidType = 4,     // a value pushed with another kit type than the input's
    kSubstanceIndexOutOfRange = 5, // an input index past the last input
    kSubstanceInvalidSize = 6,     // an output size beyond 2^12 a side
    kSubstanceNoMemory = 7,        // the host's allocation callback answered null
    kSubstanceNothingToLink = 8,   // linking with no output selected
};

// Kit types of inputs: 0-3 float1-4, 4 int, 5 image, 6 string, 7 font, 8-10 int2-4.
enum SubstanceInputType : uint32_t
{
    kSubstanceInputFloat = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputString = 6,
    kSubstanceInputFont = 7,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10,
};
// Components of a kit type's value (0 for image, string and font).
int SubstanceInputComponents(uint32_t type);

// ---------------------------------------------------------------------------------------------
// Linker

constexpr uint32_t kSubstanceLinkerAPIVersion = 0x10001;
constexpr uint32_t kSubstanceLinkerTarget = 27;
constexpr uint32_t kSubstanceLinkerCallbackUIDCollision = 4;

enum SubstanceLinkerUIDCollisionType : uint32_t
{
    Substance_Linker_UIDCollision_Output = 0,
    Substance_Linker_UIDCollision_Input = 1,
};
// Called while a package is pushed, once per UID of it that the handle already had: the pushed
// input or output takes `next` in place of `previous`. Answers its first argument.
typedef void* (*SubstanceLinkerUIDCollisionCallback)(void* handle, SubstanceLinkerUIDCollisionType kind,
                                                     uint32_t previous, uint32_t next);

enum SubstanceLinkerSelect : int
{
    Substance_Linker_Select_Select = 1,
    Substance_Linker_Select_UnselectAll = 2,
};

// One channel of a re-formatted output: channel `sourceChannel` (0 red .. 3 alpha) of output
// `sourceUID`, mapped to levelA + (levelB - levelA) x value when the levels flag is set.
struct SubstanceLinkerChannel
{
    uint32_t sourceUID;
    uint32_t sourceChannel;
    float levelA;
    float levelB;
};
struct SubstanceLinkerOutputDesc
{
    SubstanceLinkerChannel channels[4]; // in the output's channel order
    int32_t levels;
};
static_assert(sizeof(SubstanceLinkerOutputDesc) == 68);

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;

int substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t target);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t index, void* callback);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// Parses a package (hostile input) and adds its inputs and outputs to the handle.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size);
// A new output of `format` (the stand-in makes every output RAW RGBA8) with `mipmaps` levels (0: the
// whole chain) from the channels of `desc`; `mode` must be 2.
int substanceLinkerHandleCreateOutputEx(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t format,
                                        uint32_t mipmaps, uint32_t mode, const SubstanceLinkerOutputDesc* desc);
// Fixes an input to a constant: it leaves the linked data's input list and its value is built in.
int substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t inputUID, const int32_t value[4]);
// Mode 2 empties the selection (uid unused); mode 1 adds output `uid`.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int mode, uint32_t uid);
// The linked data of the selected outputs; the bytes belong to the handle until its release.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const unsigned char** bytes, size_t* size);

// ---------------------------------------------------------------------------------------------
// Engine

// An output image: level 0 first, then each smaller level, rows top to bottom, 4 bytes a texel.
struct SubstanceTextureResult
{
    void* buffer;
    uint16_t level0Width;
    uint16_t level0Height;
    uint8_t pixelFormat;   // 0: RAW RGBA8
    uint8_t channelsOrder; // 0: R, G, B, A
    uint8_t mipmapCount;   // levels in the buffer
    uint8_t reserved;
};
static_assert(sizeof(SubstanceTextureResult) == 16);

struct SubstanceContext;
struct SubstanceHandle;

typedef void* (*SubstanceMallocCallback)(size_t size, size_t alignment);
// Called once per computed output on the thread that started the computation; the result's buffer
// comes from the context's allocation callback and is the host's from then on. The callback must not
// release the handle (the start is still running over it).
typedef void (*SubstanceOutputCallback)(SubstanceHandle* handle, void* userData, uint32_t outputUID,
                                        SubstanceTextureResult* result);

struct SubstanceInputDesc
{
    uint32_t uid;
    uint32_t type;
    const void* defaultValue; // the kit type's components, floats or int32
};

// The value of an image input (kit type 5): RGBA8 rows, top first. The push copies the pixels.
struct SubstanceImageInputDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
    uint32_t format; // 0: RGBA8
    const void* pixels;
    uint64_t reserved;
};
static_assert(sizeof(SubstanceImageInputDesc) == 32);

constexpr uint32_t kSubstanceHint = 0x800;
constexpr uint32_t kSubstanceOutputsPush = 2;
// The hardware-resource record: bytes 4-35 one byte per processor (9 use, 1 leave), the memory
// budget as a uint64 at byte 72.
constexpr size_t kSubstanceHardwareResourcesSize = 112;

int substanceContextInit(SubstanceContext** context, SubstanceMallocCallback allocate,
                         SubstanceOutputCallback outputCompleted);
int substanceContextRelease(SubstanceContext* context);
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size,
                        void* userData);
int substanceHandleRelease(SubstanceHandle* handle);
int substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc);
// Flags 0: `value` holds the type's components (an image input: a SubstanceImageInputDesc);
// flags 0x800: a hint, no value.
int substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t type,
                                const void* value);
// Flags 2 selects outputs to compute; 2 | 0x800 hints them.
int substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, size_t count);
int substanceHandleSetHardResources(SubstanceHandle* handle, const void* record);
// Computes the pushed outputs (synchronously) through the output callback; pushes or a flush from
// inside the callback take effect at the next start.
int substanceHandleStart(SubstanceHandle* handle, uint32_t flags);
// Drops the pushed outputs and hints.
int substanceHandleFlush(SubstanceHandle* handle);

// ---------------------------------------------------------------------------------------------
// Package writing (the data generator and tests) and counters

namespace substance
{
enum class Recipe : uint32_t
{
    kConstant = 0, // colour A
    kGradient = 1, // A at the left edge to B at the right, by texel centre
    kNoise = 2,    // value noise between A and B: `cells` lattice cells across, seeded
    kImage = 3,    // the image input that colour A names, sampled at the nearest texel
};

struct PackageInput
{
    uint32_t uid = 0;
    uint32_t type = kSubstanceInputFloat4;
    std::string name;
    float value[4] = {0, 0, 0, 0};
};

struct PackageOutput
{
    uint32_t uid = 0;
    Recipe recipe = Recipe::kConstant;
    uint32_t format = 0; // the format the package declares (kept, not used by the computation)
    uint8_t log2Width = 8, log2Height = 8;
    std::string name;
    // Input UIDs: colour A and B (float4), cells (float), seed (int); 0 for none (A and B default
    // to black and white, cells to 4, seed to 0). The image recipe's colour A is an image input.
    uint32_t colourA = 0, colourB = 0, cells = 0, seed = 0;
};

struct Package
{
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

std::vector<unsigned char> WritePackage(const Package& package);
// False, with `error` set, for bytes that are not a valid package.
bool ReadPackage(const void* bytes, size_t size, Package& package, std::string* error);

struct RecipeParameters
{
    Recipe recipe = Recipe::kConstant;
    float colourA[4] = {0, 0, 0, 0};
    float colourB[4] = {1, 1, 1, 1};
    float cells = 4.0f;
    int32_t seed = 0;
    // The image recipe's pixels (RGBA8 rows, top first); none: every texel (0, 0, 0, 0).
    const uint8_t* image = nullptr;
    uint32_t imageWidth = 0, imageHeight = 0, imageRowBytes = 0;
};
// Row y of level 0 of a recipe at width x height, by the formulas of the README: 4 floats a texel
// (0..1 for colours in 0..1) into `rgba`.
void EvaluateRecipeRow(const RecipeParameters& p, uint32_t width, uint32_t height, uint32_t y, float* rgba);

struct Counters
{
    uint64_t computedOutputs = 0; // outputs handed to an output callback
    uint64_t starts = 0;          // substanceHandleStart calls that computed something
    uint8_t processors[32] = {};  // the last hardware-resource record's processor slots
    uint64_t memoryBudget = 0;    // and its budget
};
Counters GetCounters();
void ResetCounters();
// Tests: the nth output selection (mode 1) from now, counting from 1, fails with kSubstanceUnknownUID
// (0: none fails).
void FailSelection(uint32_t nth);
} // namespace substance
