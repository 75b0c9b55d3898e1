// The icons of the windows' image lists, drawn once as PNG files in
// data/icons (scripts/make-button-images.py) and built into the DLL, so
// that no window draws its pictures pixel by pixel.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace vcl {
class TImageList;
}

struct EmbeddedIcon {
    const char* name; // "<name>_<side>", as the file without ".png"
    const unsigned char* bytes;
    size_t size;
};

extern const EmbeddedIcon kEmbeddedIcons[];
extern const size_t kEmbeddedIconCount;

// The icon of that name and side; null when there is none.
const EmbeddedIcon* embeddedIcon(const char* name, int side);

// Adds the named icons in order at the list's width ("page" is
// "page_16" in a 16-pixel list). One that is missing or does not decode
// (GDI+ not running) is added as an empty picture, so the indexes stay.
void addIcons(vcl::TImageList& list, std::initializer_list<const char*> names);
