// Leaks that LeakSanitizer must not count against the targets: each lies
// inside a library's own frames, and a plain open and close of the input
// through the library alone leaks it too, so no caller can free it.
//   libquicktime: a table of a damaged movie stays allocated past
//     quicktime_close.
//   libaudiofile: the parameter lists (AUpvnew) of a damaged WAVE stay
//     allocated past afCloseFile.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libquicktime.so\n"
         "leak:libaudiofile.so\n";
}

// Undefined behaviour stops the run like a crash, so that the fuzzer keeps
// the input; by default UBSan only prints and goes on.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
