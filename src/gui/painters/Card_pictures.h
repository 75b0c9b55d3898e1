// The topic cards' pictures, decoded at the size a card draws them and kept,
// the most recently drawn first, within a budget of memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PictureDecoder;

namespace png {
class PngImage;
}
namespace vcl {
class MemoryStream;
}

class CardPictures {
public:
    // About 370 cards of a list 300 pixels wide.
    static constexpr size_t kDefaultBudget = 24u << 20;

    explicit CardPictures(size_t budget = kDefaultBudget) : m_budget(budget) {}
    ~CardPictures();
    CardPictures(const CardPictures&) = delete;
    CardPictures& operator=(const CardPictures&) = delete;

    // The stream's picture fitted into a card's picture box: decoded now on
    // the first call for this content and box, found again on later ones.
    // Null when the stream is null or holds no picture a card can show;
    // that is remembered as well. Known by the stream's stamp, so a replaced
    // or rewritten picture is decoded anew and a stream freed is never
    // mistaken for a later one at its address.
    // With a decoder, a picture too large to decode in a paint is asked of
    // it instead: null until it came (pending tells), then kept as the others.
    // Every decode tells the picture rule its verdict on the stream
    // (rememberPictureVerdict), even one too wide for a card to show, and
    // every later call tells it again.
    // `held`: the window waits for this verdict (its card height, its
    // picture pane): a decode asked for it is never dropped for the cards
    // ahead.
    png::PngImage* of(const vcl::MemoryStream* stream, SIZE box, bool held = false);
    bool pending(const vcl::MemoryStream* stream, SIZE box) const;

    // Pictures decoded away from the paint from now on; `arrived` runs on
    // each that came, so that the cards showing it are painted again.
    void useDecoder(std::shared_ptr<PictureDecoder> decoder, std::function<void()> arrived);
    const std::shared_ptr<PictureDecoder>& decoder() const { return m_decoder; }
    // The pictures of the cards about to be shown, the nearest first: those
    // not kept yet are decoded ahead, after any a paint waits for. Earlier
    // asks for pictures not among them are dropped, so that a list scrolled
    // fast does not decode every page it passed.
    void ahead(const std::vector<const vcl::MemoryStream*>& streams, SIZE box);

    // Lets every kept picture go.
    void clear();

    // Least recently used pictures go first once the kept ones take more.
    void setBudget(size_t bytes);
    size_t keptBytes() const { return m_bytes; }
    size_t keptCount() const { return m_entries.size(); }
    // How many pictures were decoded so far.
    size_t decodes() const { return m_decodes; }

private:
    struct Key {
        uint64_t stamp;
        LONG width, height;
        bool operator==(const Key& o) const { return stamp == o.stamp && width == o.width && height == o.height; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return std::hash<uint64_t>()(k.stamp * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.width) << 32 | uint32_t(k.height)));
        }
    };
    struct Entry {
        Key key;
        std::unique_ptr<png::PngImage> picture; // null: none a card can show
        bool shows;                              // the picture decoded, even one too wide for a card
        size_t bytes;
    };

    void keepWithinBudget();
    void keep(const Key& key, std::unique_ptr<png::PngImage> picture, bool shows);
    void ask(const vcl::MemoryStream& stream, const Key& key, bool soon);
    void cancelAll();

    std::list<Entry> m_entries; // the most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
    size_t m_budget;
    size_t m_bytes = 0;
    size_t m_decodes = 0;
    std::shared_ptr<PictureDecoder> m_decoder;
    std::function<void()> m_arrived;
    std::unordered_map<Key, uint64_t, KeyHash> m_asked; // the decoder's tickets
    std::unordered_set<Key, KeyHash> m_held;             // asked for a verdict the window waits for
};
