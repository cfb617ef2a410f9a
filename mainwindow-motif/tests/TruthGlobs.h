#pragma once
// The sample's truth globs and motion, for the window's tests.
#include "app/tests/TruthGlobs.h"
#include "mainwindow-motif/MotifMainWindow.h"
