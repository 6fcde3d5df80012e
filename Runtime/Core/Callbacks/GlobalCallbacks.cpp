#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include "Runtime/Core/Logging/Log.h"

#include <new>

void ReportCallbackArrayFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}

GlobalCallbacks& GetGlobalCallbacks()
{
    // Constructed on first use, which the log may need before any static initialiser ran;
    // never destroyed, so late reports at exit still find it.
    alignas(GlobalCallbacks) static unsigned char s_Storage[sizeof(GlobalCallbacks)];
    static GlobalCallbacks* s_Callbacks = new (s_Storage) GlobalCallbacks();
    return *s_Callbacks;
}
