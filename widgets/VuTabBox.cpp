/*
 * Gives the abstract tab box its virtual destructor, defined out of line.
 */
#include "widgets/VuTabBox.h"

VuTabBox::~VuTabBox() = default;
