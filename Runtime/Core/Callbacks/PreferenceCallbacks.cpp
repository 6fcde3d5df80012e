/*
 * Holds one function-local static array, built on the first call.
 */
#include "Runtime/Core/Callbacks/PreferenceCallbacks.h"

CallbackArray<bool>& GetPlayerPrefsDeleteAllCallbacks()
{
    static CallbackArray<bool> callbacks;
    return callbacks;
}
