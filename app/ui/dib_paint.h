// Painting DIB images with Qt: a copy as a QImage (top row first), with an
// optional transparent colour turned into alpha.
#pragma once

#include <QImage>

class CDibImage;

// A null image when dib holds none.
QImage DibToQImage(const CDibImage& dib);
// Pixels of colour key (0xRRGGBB) become transparent; key < 0 takes the
// colour of the top-left pixel.
QImage DibToMaskedQImage(const CDibImage& dib, int key);
