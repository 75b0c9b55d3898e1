/*
 * Converts 8-bit texts between ISO-8859-2, windows-1250 and UTF-8. The two single-byte directions
 * share one table of pairs and replace bytes in place. The way from UTF-8 walks the text sequence
 * by sequence and looks each one up in small switches, while the way back to UTF-8 goes through
 * UTF-16 and the Windows API.
 */
#include "base/Ks_codepage.h"

#include <windows.h>

namespace {

struct BytePair {
    unsigned char from, to;
};

// Ą Ś Ź ą ś ź
constexpr BytePair kIsoToWin[] = {{0xA1, 0xA5}, {0xA6, 0x8C}, {0xAC, 0x8F}, {0xB1, 0xB9}, {0xB6, 0x9C}, {0xBC, 0x9F}};

unsigned char mapByte(unsigned char c, bool isoToWin)
{
    // The table is read in either direction: 0xA1 becomes 0xA5 towards windows-1250, and 0xA5
    // becomes 0xA1 on the way back. A byte not found on the source side passes unchanged.
    for (const auto& p : kIsoToWin) {
        if (isoToWin && c == p.from)
            return p.to;
        if (!isoToWin && c == p.to)
            return p.from;
    }
    return c;
}

void mapBytes(std::string& text, bool isoToWin)
{
    for (auto& c : text)
        c = static_cast<char>(mapByte(static_cast<unsigned char>(c), isoToWin));
}

// Lies outside 0..255, because 0xFF is a real result: the dot above in windows-1250.
constexpr int kNone = -1;

// Second bytes 0x84..0x99 after 0xC4: Ą ą Ć ć ... Ę ę; the rest of the range
// has no letter of ours and reads as 0xFF.
int afterC4(unsigned char b)
{
    switch (b) {
    case 0x84: return 0xA5;
    case 0x85: return 0xB9;
    case 0x86: return 0xC6;
    case 0x87: return 0xE6;
    case 0x98: return 0xCA;
    case 0x99: return 0xEA;
    default: return b >= 0x84 && b <= 0x99 ? 0xFF : kNone;
    }
}

int afterC5(unsigned char b)
{
    switch (b) {
    case 0x81: return 0xA3; // Ł
    case 0x82: return 0xB3; // ł
    case 0x83: return 0xD1; // Ń
    case 0x84: return 0xF1; // ń
    case 0x9A: return 0x8C; // Ś
    case 0x9B: return 0x9C; // ś
    case 0xB9: return 0x8F; // Ź
    case 0xBA: return 0x9F; // ź
    case 0xBB: return 0xAF; // Ż
    case 0xBC: return 0xBF; // ż
    default: return b >= 0x81 && b <= 0x9B ? 0xFF : kNone;
    }
}

int twoByte(unsigned char lead, unsigned char b)
{
    switch (lead) {
    case 0xC2:
        if (b == 0xB7 || b == 0xB0)
            return b;
        return b == 0xA0 ? 0x20 : kNone;
    case 0xC3:
        if (b == 0x93)
            return 0xD3; // Ó
        return b == 0xB3 ? 0xF3 : kNone;
    case 0xC4: return afterC4(b);
    case 0xC5: return afterC5(b);
    case 0xCB:
        if (b == 0x87)
            return 0xA1; // caron
        return b == 0x99 ? 0xFF : kNone;
    default: return kNone;
    }
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool isTwoByteLead(unsigned char c)
{
    return c == 0xC0 || c == 0xC1 || c == 0xC2 || c == 0xC3 || c == 0xC4 || c == 0xC5 || c == 0xC7 || c == 0xCB;
}

} // namespace

void iso2ToW1250(std::string& text) { mapBytes(text, true); }

void w1250ToIso2(std::string& text) { mapBytes(text, false); }

void utf8ToW1250(std::string& text)
{
    const size_t n = text.size();
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut at the end
    // takes the '?' branch without a bounds check of its own.
    auto at = [&](size_t i) { return i < n ? static_cast<unsigned char>(text[i]) : 0; };
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        if (isTwoByteLead(c)) {
            const unsigned char b = at(i + 1);
            if (!isContinuation(b)) { // cut or broken: the lead alone
                // Only the lead is consumed, so the byte after it is read afresh: C5 41 gives
                // "?A".
                out += '?';
                i += 1;
                continue;
            }
            const int mapped = twoByte(c, b);
            out += mapped == kNone ? '?' : static_cast<char>(mapped);
            i += 2;
        } else if (c == 0xE2 && at(i + 1) == 0x80) {
            const unsigned char b = at(i + 2);
            if (!isContinuation(b)) {
                out += '?';
                // Both E2 and 80 are dropped for one '?', and the third byte starts the next
                // round.
                i += 2;
                continue;
            }
            out += b == 0x93 ? '-' : b == 0x9D ? '"' : '?';
            i += 3;
        } else {
            out += static_cast<char>(c);
            i += 1;
        }
    }
    text = std::move(out);
}

std::string w1250ToUtf8(std::string_view text)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text must not reach it.
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    // Each conversion runs twice, first to measure and then to fill. The explicit length means no
    // terminator is counted.
    const int wide = MultiByteToWideChar(1250, 0, text.data(), length, nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(1250, 0, text.data(), length, &w[0], wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr);
    return out;
}
