#pragma once
// XPM data of the transport buttons (label and insensitive pictures).

extern const char* const vwFirstFieldXpm[];
extern const char* const vwFirstFieldIXpm[];
extern const char* const vwPrevFieldXpm[];
extern const char* const vwPrevFieldIXpm[];
extern const char* const vwNextFieldXpm[];
extern const char* const vwNextFieldIXpm[];
extern const char* const vwLastFieldXpm[];
extern const char* const vwLastFieldIXpm[];
extern const char* const vwReverseXpm[];
extern const char* const vwReverseIXpm[];
extern const char* const vwRevStopXpm[];
extern const char* const vwRevStopIXpm[];
extern const char* const vwPlayXpm[];
extern const char* const vwPlayIXpm[];
extern const char* const vwStopXpm[];
extern const char* const vwStopIXpm[];
