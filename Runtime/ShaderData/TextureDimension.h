#pragma once
// Texture dimension codes, shared by property sheets and the device.
enum TextureDimensionCode
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimCUBE = kTexDimCube,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
    kTexDimBuffer = 7,
};
