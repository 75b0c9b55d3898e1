/*
 * Finds built-in PNG icons by a linear search over their names and fills image lists with them,
 * one picture for each name asked for.
 */
#include "platform/Icons.h"

#include "platform/vcl/Image_list.h"

#include <cstring>
#include <string>
#include <vector>

const EmbeddedIcon* embeddedIcon(const char* name, int side)
{
    const std::string wanted = std::string(name) + "_" + std::to_string(side);
    for (size_t i = 0; i < kEmbeddedIconCount; ++i)
        if (wanted == kEmbeddedIcons[i].name)
            return &kEmbeddedIcons[i];
    return nullptr;
}

void addIcons(vcl::TImageList& list, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const EmbeddedIcon* icon = embeddedIcon(name, list.Width);
        if (icon && list.addPng(icon->bytes, icon->size) >= 0)
            continue;
        const std::vector<uint32_t> empty(static_cast<size_t>(list.Width * list.Height), 0);
        list.addPremultiplied(empty.data(), list.Width, list.Height);
    }
}
