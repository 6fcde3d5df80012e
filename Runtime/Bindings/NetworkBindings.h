#pragma once
// A script's OnSerializeNetworkView gets a managed stream around the view's state packer, made by
// the bindings; installed into the network module's hooks by the registration unit.
void InstallNetworkScriptingHooks();
