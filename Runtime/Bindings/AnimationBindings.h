#pragma once
// Animation event handlers that take the managed event record get one made by the bindings;
// installed into the animation module's hooks by the registration unit.
void InstallAnimationScriptingHooks();
