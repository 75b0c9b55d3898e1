// PNG pictures read and written row by row through libpng. Only the rows
// are ever in memory, except for an interlaced picture read top row first,
// whose passes fill the whole picture before its first row is complete;
// read pass by pass, it too is never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace png {

// Decodes a PNG whose chunks checkPng found sound, handing each row, top
// first, to `row` as premultiplied 0xAARRGGBB; without `row`, only tells
// whether every row decodes (no pixels are made). False when the picture
// data is not exactly its rows: a row with an unknown filter, a stream
// that is cut, corrupt, or longer than the rows.
bool decodePng(const void* data, size_t size, const std::function<void(const uint32_t* row)>& row);

// Pixels as the picture data holds them: `count` pixels of row y, at
// columns x, x + step, x + 2 step and so on, premultiplied 0xAARRGGBB. A
// plain picture hands each row whole once (x 0, step 1); an interlaced one
// each row of each of its seven passes, every pixel once in all.
using PngPassRow = std::function<void(uint32_t y, uint32_t x, uint32_t step, const uint32_t* pixels, uint32_t count)>;

// The decode of decodePng, the pixels handed out in the order they are
// read: nothing is held beyond the row being read.
bool decodePngPasses(const void* data, size_t size, const PngPassRow& pixels);

// Rows for the encoder, top first, as 0xAARRGGBB with straight (not
// premultiplied) alpha; a row stays valid until the next is asked for. A
// null row stops the encoding as a failure.
using PngRowSource = std::function<const uint32_t*(int y)>;

// The PNG of width x height pixels: red, green and blue only when `opaque`,
// else with alpha. Filtered and deflated for speed rather than size: a
// photo is written while its user waits. False when a side is not positive
// or the encoder fails.
bool encodePng(int width, int height, bool opaque, const PngRowSource& rowAt, std::vector<uint8_t>& bytes);

} // namespace png
