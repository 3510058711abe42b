// The part of the simulator's XPLM plug-in interface that the plug-ins use, declared from its
// documented C interface. Every type and signature here must match the simulator's exactly: a
// mismatch still compiles, but calls the real simulator with the wrong arguments.
#pragma once

// Entry points exported by a plug-in, and the XPLM calls it imports from the host.
#if defined(_WIN32)
#define PLUGIN_API extern "C" __declspec(dllexport)
#if defined(XPLM_PROVIDER_BUILD)
#define XPLM_API extern "C" __declspec(dllexport)
#else
#define XPLM_API extern "C" __declspec(dllimport)
#endif
#else
#define PLUGIN_API extern "C" __attribute__((visibility("default")))
#define XPLM_API extern "C" __attribute__((visibility("default")))
#endif

// Opaque handle for a dataref name; null when the host does not know the name.
using DataRefHandle = void*;
// Opaque identifier of a registered hot key.
using HotKeyId = void*;
using KeyFlags = int;
using PluginId = int;

using HotKeyCallback = void (*)(void* reference);
// Returns the delay until the next call: positive seconds, negative flight loops, 0 to stop.
using FlightLoopCallback = float (*)(float sinceLastCall, float sinceLastFlightLoop, int counter,
                                     void* reference);

inline constexpr KeyFlags kShiftFlag = 1;
inline constexpr KeyFlags kOptionAltFlag = 2;
inline constexpr KeyFlags kControlFlag = 4;
inline constexpr KeyFlags kKeyDownFlag = 8;
inline constexpr KeyFlags kKeyUpFlag = 16;

inline constexpr char kVirtualKeyF5 = 0x74;
inline constexpr char kVirtualKeyF9 = 0x78;

// Size of each identification buffer the host passes to XPluginStart.
inline constexpr int kPluginTextBufferSize = 256;

XPLM_API DataRefHandle XPLMFindDataRef(const char* name);
XPLM_API void XPLMSetDatavi(DataRefHandle dataRef, int* values, int offset, int count);
XPLM_API void XPLMSetDataf(DataRefHandle dataRef, float value);
XPLM_API void XPLMSetDatad(DataRefHandle dataRef, double value);
XPLM_API void XPLMWorldToLocal(double latitude, double longitude, double altitude, double* outX,
                               double* outY, double* outZ);
XPLM_API HotKeyId XPLMRegisterHotKey(char virtualKey, KeyFlags flags, const char* description,
                                     HotKeyCallback callback, void* reference);
XPLM_API void XPLMUnregisterHotKey(HotKeyId hotKey);
XPLM_API void XPLMRegisterFlightLoopCallback(FlightLoopCallback callback, float interval,
                                             void* reference);
XPLM_API void XPLMUnregisterFlightLoopCallback(FlightLoopCallback callback, void* reference);
