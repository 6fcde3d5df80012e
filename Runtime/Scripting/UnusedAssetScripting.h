#pragma once
// The scripting side of the unused-asset collector: the managed heap walk (engine objects that
// managed code holds are roots) and the script behaviours' managed instances and coroutines.

// Installs the collector's scripting hooks and the collector itself as the unload operation's.
void InstallUnusedAssetScripting();
