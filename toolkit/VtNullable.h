#pragma once
// VtNullable<T> lives beside the arrays, which need to know how to move it.
#include "toolkit/VtArray.h"
