#pragma once
// Texture-sheet animation: each drawn particle's position in a sheet of tilesX x tilesY frames, as
// a fraction of the whole sheet in [0, 1). The renderer turns it into a frame; no simulation state
// changes.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

enum class UVAnimationType : int32_t
{
    WholeSheet = 0,
    SingleRow = 1,
};

class UVModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kStartFrameRandomOffset = 0x56B3DBB0u;
    static constexpr uint32_t kFrameOverTimeRandomOffset = 0x13740583u;
    static constexpr uint32_t kRowRandomOffset = 0xAF502044u;
    static constexpr uint32_t kFlipURandomOffset = 693089735u;
    static constexpr uint32_t kFlipVRandomOffset = 13945730u;
    // Loaded tile counts stay at or below this, so tilesX x tilesY (at most 2^24) is exact in a float.
    static constexpr int32_t kMaxTiles = 4096;

    UVModule();
    static const char* GetTypeString() { return "UVModule"; }

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0; // UVAnimationType
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    // Clamps the type, the tile counts (1 to kMaxTiles), the cycles (a whole number >= 1), the
    // row, the two curve scalars ([0, 0.9999], forms rebuilt) and the flip chances ([0, 1]).
    void Validate();

    // Whether the renderer needs sheet positions at all (a 1 x 1 sheet costs nothing).
    bool NeedsSheetPositions() const { return tilesX > 1 || tilesY > 1; }
    // sheetPositions: particles.count entries plus the spare slots up to a multiple of four.
    void Update(const ParticleRenderInput& particles, float* sheetPositions) const;
};
