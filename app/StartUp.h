#pragma once
// The command line of the program: "Usage: pendravine [<project path>]",
// the options "-v", "-changes", "-?" and "-h", and the hidden first switch
// "-mirvo" that selects another key layout for four Hot Keys items.
#include <cstdio>

#include "toolkit/VtStr.h"

// "version 0.2.8 (64-bit)": the version and the width of a pointer in bits.
VtStr versionText();

struct StartOptions {
  bool alternativeHotKeys = false;
  VtStr projectPath;  // null without one
};

// Examines the first one or two arguments. Returns -1 when start-up goes on
// (with the options filled in), otherwise the exit status, after writing the
// option's output to `out` or "Extra arguments given:" to `err`.
int parseCommandLine(int argc, char** argv, StartOptions& options, FILE* out, FILE* err);

// The release notes that "-changes" prints, one line feed after each line.
const char* releaseNotes();
