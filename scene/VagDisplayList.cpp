/*
 * Hands out and deletes GL display-list names one at a time.
 */
#include "scene/VagDisplayList.h"

#include <GL/gl.h>

int VagGenDisplayList() { return int(glGenLists(1)); }

void VagDeleteDisplayList(int list) { glDeleteLists(GLuint(list), 1); }
