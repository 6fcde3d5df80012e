#pragma once
// Checked GPU texture copies (whole textures, one element with its mips, one mip, a region). Each
// validates the pair, keeps the readable CPU copies in step, then asks the device to copy. Every
// failed check logs one error and copies nothing; true means the device copy was issued. Main
// thread only.
class Texture;

bool ValidateCopyTexturePair(const Texture* source, const Texture* destination);
bool ValidateCopyElementAndMip(const Texture* source, int sourceElement, int sourceMip, const Texture* destination,
                               int destinationElement, int destinationMip);

bool CopyTextureChecked(Texture* source, Texture* destination);
bool CopyTextureElementChecked(Texture* source, int sourceElement, Texture* destination, int destinationElement);
bool CopyTextureMipChecked(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                           int destinationElement, int destinationMip);
bool CopyTextureRegionChecked(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, Texture* destination, int destinationElement,
                              int destinationMip, int destinationX, int destinationY);
