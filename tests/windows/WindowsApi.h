#pragma once

// The system's own API for the tests that drive windows, input and the screen, without its min and
// max macros and the parts those tests never call.
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
