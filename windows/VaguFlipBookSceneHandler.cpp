/*
 * Answers false for any frame and leaves the caller's samples untouched.
 */
#include "windows/VaguFlipBookSceneHandler.h"

bool VaguFlipBookDialog_SceneHandler::audioForFrame(VtAudioSamples&, int) { return false; }
