/*
 * Defines the two virtual destructors out of line, with default behaviour.
 */
#include "toolkit/VtIntArray.h"

VtIntArray::~VtIntArray() = default;
VtFloatArray::~VtFloatArray() = default;
