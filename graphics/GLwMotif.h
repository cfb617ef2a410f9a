#pragma once
// The one way into the GLw Motif drawing area. Debian's GLwDrawA.h declares
// the widget class pointers with a GLAPI that lacks `extern`; in C++ that
// defines a second, null class pointer in our binary that shadows the
// library's, and creating the widget fails. Every GL widget includes this.
#include <GL/gl.h>
#include <GL/glx.h>
#include <Xm/Xm.h>

#undef GLAPI
#define GLAPI extern
#include <GL/GLwMDrawA.h>
#undef GLAPI
#define GLAPI extern
