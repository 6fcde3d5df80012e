#pragma once
// The module's registration function: the only entry point of the text-rendering library. It
// completes the font class (its class callbacks start and stop FreeType).
void RegisterTextRenderingModule();
// The module's class list (tests add it to their suite).
void RegisterTextRenderingClasses();
