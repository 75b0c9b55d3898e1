// JPEG files written by libjpeg's own encoder, for the forms GDI+ does not
// write: progressive, grey, CMYK and YCCK (the inks stored inverted, with
// Adobe's marker, as Adobe's writers store them).
#pragma once

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace jpeg_writer {

enum class Form { baseline, progressive, grey, cmyk, ycck };

// A picture whose pixel at (x, y) is colour(x, y) (0xRRGGBB; a grey
// picture keeps its green).
inline std::vector<uint8_t> write(int width, int height, const std::function<uint32_t(int, int)>& colour, Form form)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = [](j_common_ptr) { throw std::runtime_error("the JPEG was not written"); };
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const bool grey = form == Form::grey, inks = form == Form::cmyk || form == Form::ycck;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : inks ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (form == Form::ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    if (form == Form::progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
            uint8_t* p = row.data() + size_t(x) * info.input_components;
            if (grey) {
                p[0] = g;
            } else if (inks) {
                // Inverted inks: no black, the colour in the other three.
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            } else {
                p[0] = r, p[1] = g, p[2] = b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

} // namespace jpeg_writer
