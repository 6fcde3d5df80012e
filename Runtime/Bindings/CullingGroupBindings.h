#pragma once
// Installs the delivery of culling-group events to the managed groups (start-up).
void InstallCullingGroupScriptingHooks();
