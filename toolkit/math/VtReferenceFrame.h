#pragma once
// The 512 x 440 reference frame in which glob positions, predictions and
// selections are kept, and its mapping onto the pixels of a w x h image.
//
// Reference x runs from 0 at the left edge to 512 at the right, y from 0 at
// the top edge to 440 at the bottom (the DLT's image y, growing downwards);
// the camera's one-coefficient radial lens distortion is removed.
//
// Image positions are those of the image buffers, whose rows are stored
// bottom row first: x counts columns from the left edge and y rows from the
// bottom edge, the pixel in column i and buffer row j covering [i, i + 1] x
// [j, j + 1]. So the pixel in column i and picture row r counted from the
// top has its centre at (i + 0.5, h - r - 0.5), and that centre maps to the
// reference point (i * 512 / w, r * 440 / h), where glob finding puts the
// pixel too.

// Reference to image: when k is not 0 the point is first moved through the
// lens distortion (VtDistortRadial512); then px = x w / 512 + 0.5 and
// py = (1 - y / 440) h - 0.5.
void VtReferenceToImage(float x, float y, int width, int height, float k, float& px, float& py);
// Image to reference, the inverse: x = (px - 0.5) / w * 512,
// y = (1 - (py + 0.5) / h) * 440, then, when k is not 0, the lens
// distortion removed (VtUndistortRadial512).
void VtImageToReference(float px, float py, int width, int height, float k, float& x, float& y);
