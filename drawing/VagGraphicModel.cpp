/*
 * Destroys the bodies the model owns, then zeroes its marker.
 */
#include "drawing/VagGraphicModel.h"

#include "drawing/VagBody.h"

VagGraphicModel::~VagGraphicModel() {
  bodies.deleteAll();
  marker = 0;
}
