#include "gui/painters/Card_pictures.h"

#include "gui/painters/Picture_decoder.h"
#include "model/Topic_picture.h"
#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Memory_stream.h"

#include <algorithm>

namespace {

// A picture this many times wider than high is no picture a card can show.
constexpr int64_t kWidestRatio = 4;

// What an entry costs besides its pixels: the list node, the index and the
// picture object.
constexpr size_t kEntryBytes = 256;

// The sides the picture's header declares; zero when the stream holds no
// picture a card can show.
struct Sides {
    int64_t width = 0, height = 0;
};
Sides sidesOf(const vcl::MemoryStream& stream)
{
    png::PictureSides sides;
    if (png::checkPictureHeader(stream.data(), stream.bytes().size(), &sides) != png::PngFault::none)
        return Sides{};
    return Sides{sides.width, sides.height};
}

bool tooWide(const Sides& sides) { return sides.width > kWidestRatio * sides.height; }

bool large(const Sides& sides)
{
    return PictureDecoder::worthIt(static_cast<int>(std::min<int64_t>(sides.width, 1 << 30)),
                                   static_cast<int>(std::min<int64_t>(sides.height, 1 << 30)));
}

} // namespace

png::PngImage* CardPictures::of(const vcl::MemoryStream* stream, SIZE box, bool held)
{
    if (!stream || box.cx <= 0 || box.cy <= 0)
        return nullptr;
    const Key key{stream->stamp(), box.cx, box.cy};
    const auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        // Told again: the rule may have let its verdicts go since.
        rememberPictureVerdict(key.stamp, found->second->shows);
        return found->second->picture.get();
    }
    const Sides sides = sidesOf(*stream);
    if (m_decoder && large(sides)) {
        ask(*stream, key, true);
        if (held && m_asked.count(key))
            m_held.insert(key);
        return nullptr;
    }
    ++m_decodes;
    // The decode tells the picture rule its verdict too, even for a picture
    // too wide for a card: the rule need not decode it again.
    std::unique_ptr<png::PngImage> picture = png::decodePicture(stream->data(), stream->bytes().size(), box.cx, box.cy);
    const bool shows = picture != nullptr;
    rememberPictureVerdict(key.stamp, shows);
    if (tooWide(sides))
        picture.reset();
    keep(key, std::move(picture), shows);
    return m_entries.empty() ? nullptr : m_entries.front().picture.get();
}

bool CardPictures::pending(const vcl::MemoryStream* stream, SIZE box) const
{
    return stream && m_asked.count(Key{stream->stamp(), box.cx, box.cy}) != 0;
}

void CardPictures::keep(const Key& key, std::unique_ptr<png::PngImage> picture, bool shows)
{
    const size_t bytes = kEntryBytes + (picture ? size_t(picture->width()) * picture->height() * 4 : 0);
    m_entries.push_front(Entry{key, std::move(picture), shows, bytes});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
    keepWithinBudget();
}

void CardPictures::ask(const vcl::MemoryStream& stream, const Key& key, bool soon)
{
    if (m_asked.count(key))
        return;
    const bool wide = tooWide(sidesOf(stream));
    const uint64_t ticket = m_decoder->decode(
        stream.shared(), SIZE{key.width, key.height},
        [this, key, wide](std::unique_ptr<png::PngImage> picture) {
            m_asked.erase(key);
            m_held.erase(key);
            ++m_decodes;
            const bool shows = picture != nullptr;
            rememberPictureVerdict(key.stamp, shows);
            if (wide)
                picture.reset();
            if (m_index.count(key) == 0)
                keep(key, std::move(picture), shows);
            if (m_arrived)
                m_arrived();
        },
        soon);
    if (ticket)
        m_asked.emplace(key, ticket);
}

void CardPictures::ahead(const std::vector<const vcl::MemoryStream*>& streams, SIZE box)
{
    if (!m_decoder || box.cx <= 0 || box.cy <= 0)
        return;
    std::unordered_map<Key, uint64_t, KeyHash> wanted;
    for (const vcl::MemoryStream* stream : streams) {
        if (!stream)
            continue;
        const Key key{stream->stamp(), box.cx, box.cy};
        const auto asked = m_asked.find(key);
        if (asked != m_asked.end())
            wanted.insert(*asked);
        else if (!m_index.count(key))
            wanted.emplace(key, 0);
    }
    // A verdict the window waits for stays asked, wherever its card is.
    for (const Key& key : m_held) {
        const auto asked = m_asked.find(key);
        if (asked != m_asked.end())
            wanted.insert(*asked);
    }
    for (const auto& [key, ticket] : m_asked)
        if (!wanted.count(key))
            m_decoder->cancel(ticket);
    m_asked.clear();
    for (const auto& [key, ticket] : wanted)
        if (ticket)
            m_asked.emplace(key, ticket);
    // In the order given: the nearest cards come first.
    for (const vcl::MemoryStream* stream : streams)
        if (stream) {
            const Key key{stream->stamp(), box.cx, box.cy};
            const auto want = wanted.find(key);
            if (want != wanted.end() && want->second == 0) {
                want->second = 1; // asked once even when listed twice
                ask(*stream, key, false);
            }
        }
}

void CardPictures::useDecoder(std::shared_ptr<PictureDecoder> decoder, std::function<void()> arrived)
{
    cancelAll();
    m_decoder = std::move(decoder);
    m_arrived = std::move(arrived);
}

void CardPictures::cancelAll()
{
    if (m_decoder)
        for (const auto& [key, ticket] : m_asked)
            m_decoder->cancel(ticket);
    m_asked.clear();
    m_held.clear();
}

CardPictures::~CardPictures() { cancelAll(); }

void CardPictures::clear()
{
    cancelAll();
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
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
