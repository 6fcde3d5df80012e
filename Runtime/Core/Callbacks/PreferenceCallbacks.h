#pragma once
// Services that keep their own keys in the preferences store register here to put them back around
// a delete-all of the scripts' preferences: each callback runs with false before the keys go and
// with true after, before the store is saved. Main thread only.
#include "Runtime/Core/Callbacks/CallbackArray.h"

// Created on first use.
CallbackArray<bool>& GetPlayerPrefsDeleteAllCallbacks();
