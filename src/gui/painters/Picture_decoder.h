// PNG pictures decoded at the size they are drawn, on a thread of their own,
// so that a large picture (a capture of a 3-D view) never holds up the
// window: what asks for one gets it later, on the window's thread, through
// a message to a window of the decoder's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace png {
class PngImage;
}

class PictureDecoder {
public:
    // Called on the thread that made the decoder; null when the picture does
    // not decode.
    using Done = std::function<void(std::unique_ptr<png::PngImage>)>;

    PictureDecoder();
    // Waits for the picture being decoded, if any; nothing is delivered after.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Whether a picture of that size costs enough to decode that it is
    // decoded here rather than in a paint.
    static bool worthIt(int width, int height);

    // The PNG bytes (shared, never changed while the decoder holds them) fitted into `box` (as PngImage::fromBytesFitted does),
    // handed to `done` from the message loop. `soon` puts the picture before
    // every other waiting (one about to be drawn), else after them (one
    // decoded ahead). Answers a ticket for cancel; 0 when the decoder cannot
    // run, and then `done` is never called.
    uint64_t decode(std::shared_ptr<const std::vector<uint8_t>> bytes, SIZE box, Done done, bool soon);
    // Nothing is delivered for the ticket; not decoded if not started yet.
    void cancel(uint64_t ticket);
    // Nothing waiting, being decoded or to be delivered.
    bool idle() const { return m_waiting.empty(); }
    // Hands over what is decoded so far; the decoder's message does it too.
    void deliver();

private:
    struct Job {
        uint64_t ticket;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        SIZE box;
    };
    struct Result {
        uint64_t ticket;
        std::unique_ptr<png::PngImage> picture;
    };

    bool start();
    static DWORD WINAPI run(void* self);
    void work();
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    HANDLE m_thread = nullptr;
    // Shared with the thread, under the lock.
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_wake = CONDITION_VARIABLE_INIT;
    std::deque<Job> m_jobs;
    std::vector<Result> m_results;
    bool m_stopping = false;
    // The window's thread only.
    std::unordered_map<uint64_t, Done> m_waiting;
    uint64_t m_lastTicket = 0;
};
