// Burned-in captions: lines of text in a dark box at the top left of a
// planar 4:2:0 picture, drawn with a built-in 5x7 font scaled to the
// picture's height. Digits, '/', ':', '.', '-', the letters A..Z and space
// are drawn; anything else shows as a space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The scale of the font for a picture height (each font pixel becomes a
// square of this many pixels).
int BurnInScale(int height);

// Draws the lines into planar (width x height, chroma planes at half size
// following the luma plane). Lines that do not fit are cut at the edge.
void BurnInText(uint8_t* planar, int width, int height, const std::vector<std::string>& lines);
