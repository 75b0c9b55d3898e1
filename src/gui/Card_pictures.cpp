#include "gui/Card_pictures.h"

#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

namespace {

// A picture this many times wider than high is no picture a card can show.
constexpr int64_t kWidestRatio = 4;

// What an entry costs besides its pixels: the list node, the index and the
// picture object.
constexpr size_t kEntryBytes = 256;

// By the sides in the header, which comes first in every PNG that decodes.
bool tooWide(const vcl::MemoryStream& stream)
{
    const uint8_t* bytes = stream.data();
    if (stream.bytes().size() < 24)
        return false;
    auto side = [bytes](size_t at) {
        return int64_t(bytes[at]) << 24 | int64_t(bytes[at + 1]) << 16 | int64_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return side(16) > kWidestRatio * side(20);
}

} // namespace

png::PngImage* CardPictures::of(const vcl::MemoryStream* stream, SIZE box)
{
    if (!stream || box.cx <= 0 || box.cy <= 0)
        return nullptr;
    const Key key{stream->stamp(), box.cx, box.cy};
    const auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->picture.get();
    }
    ++m_decodes;
    std::unique_ptr<png::PngImage> picture;
    if (!tooWide(*stream))
        picture = png::PngImage::fromBytesFitted(stream->data(), stream->bytes().size(), box.cx, box.cy);
    const size_t bytes = kEntryBytes + (picture ? size_t(picture->width()) * picture->height() * 4 : 0);
    m_entries.push_front(Entry{key, std::move(picture), bytes});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
    keepWithinBudget();
    return m_entries.empty() ? nullptr : m_entries.front().picture.get();
}

void CardPictures::setBudget(size_t bytes)
{
    m_budget = bytes;
    keepWithinBudget();
}

// The newest entry stays whatever its size: the card being drawn needs it.
void CardPictures::keepWithinBudget()
{
    while (m_bytes > m_budget && m_entries.size() > 1) {
        m_bytes -= m_entries.back().bytes;
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}
