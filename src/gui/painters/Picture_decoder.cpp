/*
 * Decodes queued pictures on one worker thread and hands them back through a message-only window,
 * so that handlers run on the thread that made the window. A call to decode files the handler
 * under a ticket and queues the job; work takes jobs from the front and posts a message; deliver
 * matches results to handlers by ticket. Jobs, results and the stop flag are shared under m_lock,
 * while the handlers stay with the window's thread and need no lock. The first decode starts the
 * window and the thread.
 */
#include "gui/painters/Picture_decoder.h"

#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Module_instance.h"

#include <algorithm>

namespace {

const wchar_t kClass[] = L"RemarkonPictureDecoder";
constexpr UINT kDecoded = WM_APP + 1;

// Above about a quarter of a million pixels a picture takes milliseconds to
// decode: a page of such cards would miss the next frame.
constexpr int64_t kWorthPixels = 512 * 512;

} // namespace

PictureDecoder::PictureDecoder() = default;

PictureDecoder::~PictureDecoder()
{
    if (m_thread) {
        // The flag is set under the lock: otherwise the thread could test it, miss the wake and
        // sleep on, and the wait below would never end.
        AcquireSRWLockExclusive(&m_lock);
        m_stopping = true;
        m_jobs.clear();
        ReleaseSRWLockExclusive(&m_lock);
        WakeConditionVariable(&m_wake);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    // Only after the thread has ended, since work posts to this window.
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

// Widened before multiplying, as 50000 x 50000 overflows an int. A picture of exactly 512 x 512 is
// not worth it; 513 x 512 is.
bool PictureDecoder::worthIt(int width, int height) { return int64_t(width) * height > kWorthPixels; }

// Runs on every decode and makes only what is still lacking: a window left from a failed start is
// used again.
bool PictureDecoder::start()
{
    if (m_thread)
        return true;
    // Registered once for all decoders. A class that already exists counts as success.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &PictureDecoder::windowProc;
        wc.hInstance = vcl::moduleInstance();
        wc.lpszClassName = kClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered)
        return false;
    if (!m_window) {
        m_window = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, vcl::moduleInstance(), nullptr);
        if (!m_window)
            return false;
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The thread keeps the module loaded while it runs: the module cannot be
    // unloaded under it, and the destructor never waits inside the loader.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PictureDecoder::run),
                            &module))
        return false;
    m_thread = CreateThread(nullptr, 0, &PictureDecoder::run, this, 0, nullptr);
    if (!m_thread) {
        // No thread will run to give the module reference back, so it is released here.
        FreeLibrary(module);
        return false;
    }
    return true;
}

DWORD WINAPI PictureDecoder::run(void* self)
{
    static_cast<PictureDecoder*>(self)->work();
    HMODULE module = nullptr;
    // Only looks the handle up, without a new reference: the one released below was taken in
    // start. Freeing and exiting in one call matters, as after a plain FreeLibrary the code to
    // return to might be gone.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PictureDecoder::run), &module);
    FreeLibraryAndExitThread(module, 0);
}

void PictureDecoder::work()
{
    for (;;) {
        AcquireSRWLockExclusive(&m_lock);
        // A loop, because a condition variable may wake without cause. Stopping is tested before
        // the jobs, so what is still queued is dropped.
        while (!m_stopping && m_jobs.empty())
            SleepConditionVariableSRW(&m_wake, &m_lock, INFINITE, 0);
        if (m_stopping) {
            ReleaseSRWLockExclusive(&m_lock);
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ReleaseSRWLockExclusive(&m_lock);

        // Decoded outside the lock, so that decode and cancel on the window's thread do not wait
        // for a picture.
        std::unique_ptr<png::PngImage> picture;
        try {
            if (job.bytes)
                picture = png::decodePicture(job.bytes->data(), job.bytes->size(), job.box.cx, job.box.cy);
        } catch (...) {
            picture.reset(); // out of memory: delivered as not decoding
        }
        job.bytes.reset();

        AcquireSRWLockExclusive(&m_lock);
        // One message is enough for several results, since deliver takes the whole list: three
        // pictures finished before the window's thread gets to it cost one post.
        const bool first = m_results.empty();
        try {
            m_results.push_back(Result{job.ticket, std::move(picture)});
        } catch (...) {
        }
        ReleaseSRWLockExclusive(&m_lock);
        if (first)
            PostMessageW(m_window, kDecoded, 0, 0);
    }
}

uint64_t PictureDecoder::decode(std::shared_ptr<const std::vector<uint8_t>> bytes, SIZE box, Done done, bool soon)
{
    if (!start())
        return 0;
    // Counted from 1, which leaves 0 free to mean failure.
    const uint64_t ticket = ++m_lastTicket;
    m_waiting.emplace(ticket, std::move(done));
    AcquireSRWLockExclusive(&m_lock);
    // Of two urgent pictures the one asked for last is decoded first.
    if (soon)
        m_jobs.push_front(Job{ticket, std::move(bytes), box});
    else
        m_jobs.push_back(Job{ticket, std::move(bytes), box});
    ReleaseSRWLockExclusive(&m_lock);
    WakeConditionVariable(&m_wake);
    return ticket;
}

// Forgetting the handler is what stops delivery. A job still queued is removed too; one already
// being decoded runs to its end, and deliver drops its result. An unknown or delivered ticket does
// nothing.
void PictureDecoder::cancel(uint64_t ticket)
{
    if (m_waiting.erase(ticket) == 0)
        return;
    AcquireSRWLockExclusive(&m_lock);
    const auto found =
        std::find_if(m_jobs.begin(), m_jobs.end(), [ticket](const Job& job) { return job.ticket == ticket; });
    if (found != m_jobs.end())
        m_jobs.erase(found);
    ReleaseSRWLockExclusive(&m_lock);
}

void PictureDecoder::deliver()
{
    std::vector<Result> results;
    AcquireSRWLockExclusive(&m_lock);
    // Swapped out so that handlers run without the lock: they may call decode or cancel, which
    // take it, and it cannot be taken twice by one thread.
    results.swap(m_results);
    ReleaseSRWLockExclusive(&m_lock);
    for (Result& result : results) {
        const auto found = m_waiting.find(result.ticket);
        if (found == m_waiting.end())
            continue; // cancelled
        // Moved out and erased before the call, so idle() no longer counts this picture inside its
        // handler and a handler that changes m_waiting does not disturb the iterator.
        Done done = std::move(found->second);
        m_waiting.erase(found);
        // A handler may cancel other tickets or ask for more pictures.
        if (done)
            done(std::move(result.picture));
    }
}

LRESULT CALLBACK PictureDecoder::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDecoded) {
        if (auto* self = reinterpret_cast<PictureDecoder*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            vcl::guardedCallback(L"picture decoder", [self] { self->deliver(); });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
