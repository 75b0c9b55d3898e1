// The one decode behind every picture shown: the cards, the picture pane,
// the workbook, the snapshot editor, and the verdict of whether a picture
// counts at all. A PNG or JPEG (the rarer PNG forms through GDI+) is decoded
// straight to the size it is shown at, its work bounded by its bytes (a JPEG
// at a DCT scale that covers the size, a PNG row by row); whether it decodes
// is told by the same decode, so no path shows a picture another refuses.
#pragma once

#include "platform/png/Png_image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace png {

// The picture fitted into maxWidth x maxHeight with its proportions (as
// PngImage::fromBytesFitted makes it), kept decoded; null when it does not
// decode whole or a side of the box is not positive. Safe on any thread.
std::unique_ptr<PngImage> decodePicture(const void* data, size_t size, int maxWidth, int maxHeight);

// The PNG bytes of decodePicture's picture, for a caller that stores them:
// a JPEG is encoded while it is decoded. Empty when it does not decode
// whole.
std::vector<uint8_t> fittedPicturePng(const void* data, size_t size, int maxWidth, int maxHeight);

// Whether the bytes hold a picture that decodes whole, told by the decode
// above at its smallest: every scan, row and filter is still read.
bool pictureShows(const void* data, size_t size);

// The pixels the snapshot editor holds at most: it keeps the picture whole,
// its canvas and the picture as first taken, four bytes a pixel each.
constexpr uint64_t kMostEditedPixels = 40'000'000;

// Whether the picture's header declares sides the editor can hold.
bool editorHolds(const void* data, size_t size);

} // namespace png
