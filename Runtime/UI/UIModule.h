#pragma once
// The UI canvas module's registration function: the only entry point of the library. It
// registers the module callbacks (which do nothing: the set-up happens in the canvas class's
// init) and completes the Canvas, CanvasGroup and CanvasRenderer classes.
void RegisterUIModule();

// Completes the three canvas classes' stub records (test suites name it with AddSuiteClassList).
void RegisterUIClasses();
