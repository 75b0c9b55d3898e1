// Zip archives on disk: Zip_File reads one, Zip_Write_File writes one.
// Paths are UTF-16 and reach the file system through the wide Win32 calls;
// entry names are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Stored bytes of an entry in a file of their own, in the system's temporary
// folder: they are never held whole, however large, and outlive the archive
// they came from. The file goes with the last entry that holds it.
class Zip_Stored_File {
public:
    // A new empty file; made() says whether there is one.
    Zip_Stored_File();
    ~Zip_Stored_File();
    Zip_Stored_File(const Zip_Stored_File&) = delete;
    Zip_Stored_File& operator=(const Zip_Stored_File&) = delete;

    bool made() const { return !m_path.empty(); }
    const std::wstring& path() const { return m_path; }
    uint64_t size() const { return m_size; }
    // Appends to the file; false when not all of it was written.
    bool append(const void* data, size_t size);

private:
    std::wstring m_path;
    uint64_t m_size = 0;
};

// An entry's bytes as the archive stores them (deflated or stored), with what
// a writer needs to store them again unchanged: copied so, an entry is never
// inflated, and no budget applies to it.
struct Zip_Raw_Entry {
    std::vector<uint8_t> data;
    // When set, the stored bytes are in this file instead of `data`.
    std::shared_ptr<Zip_Stored_File> file;
    int method = 0; // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint64_t uncompressedSize = 0;

    uint64_t storedSize() const { return file ? file->size() : data.size(); }
};

// How an entry went through a Zip_Entry_Inflater: not read there (of a kind
// left to Zip_File, or its headers did not read), whole, or damaged on the
// way.
enum class Zip_Inflated { elsewhere, whole, damaged };
class Zip_Entry_Inflater;

// Reads an archive. Failures show only in results: an archive that does not
// open answers every call with false or 0.
class Zip_File {
public:
    // Reads and writes go to the library in steps of at most this many bytes.
    static constexpr int32_t readStep = 16 * 1024 * 1024;
    // Extraction copies through a buffer of this size.
    static constexpr size_t extractStep = 0x4000;
    // Entries of 4 GB and more are refused: their sizes do not fit the
    // 32-bit counts that readers take.
    static constexpr uint64_t largestEntry = 0xFFFFFFFFu;
    // What one archive may give in all, pictures, documents and the model
    // together: eight times its own size plus 64 MB. Deflate seldom shrinks
    // real content (model text, XML) below an eighth and pictures hardly at
    // all, while a crafted entry shrinks a thousandfold.
    static uint64_t defaultBudget(uint64_t archiveBytes);
    // Whether `compressed` stored bytes fit an entry of `size` bytes as
    // deflate or storing writes it: the entry and a few bytes of block
    // framing. A record that declares more points into other data.
    static bool plausiblyPacked(uint64_t size, uint64_t compressed);

    // Why the last read or extraction of an entry was refused.
    enum class Refusal { none, tooLarge, overBudget };

    explicit Zip_File(const std::wstring& path, const char* password = nullptr);
    ~Zip_File();

    Zip_File(const Zip_File&) = delete;
    Zip_File& operator=(const Zip_File&) = delete;

    // Positioning; each closes an open entry first and reads the entry's
    // information on success.
    bool first();
    bool next();
    // Finds the first entry whose name equals `utf8Name`, ignoring the case of
    // A to Z and counting '\' and '/' as equal. No character is a wildcard.
    // When none matches, the current entry stays what it was.
    bool locateFile(const char* utf8Name);
    bool readCurrentInfo();

    // Where an entry's record stands in the directory; another Zip_File on
    // the same archive goes straight to it, without a look-up of its own.
    struct Position {
        uint64_t directoryOffset = 0;
        uint64_t number = 0;
        // The entry's uncompressed and stored sizes as its record declares
        // them.
        uint64_t size = 0;
        uint64_t compressedSize = 0;
    };
    // The entry locateFile would find for that name; the current entry stays.
    std::optional<Position> positionOf(const char* utf8Name);
    std::optional<Position> currentPosition() const;
    // Makes the entry at that position current, as locateFile would.
    bool goTo(const Position& position);

    bool openCurrent();
    bool openCurrent(const char* password);
    // Reads up to `count` bytes of the current entry (opening it when needed)
    // and returns how many arrived; 0 on a read error. The count is short when
    // the entry ends early, so callers compare it with what they asked for.
    // An entry whose content fails its checksum reads as an error.
    int32_t read(void* buffer, int32_t count);
    void closeCurrent();

    // Writes the current entry to `target`. Returns true only when the whole
    // entry arrived intact and every byte reached the disk; otherwise nothing
    // is left at `target` (a file that was there before stays).
    bool extractCurrent(const std::wstring& target);
    bool extractCurrent(const std::wstring& target, const char* password);

    // The bytes this archive may still inflate; every read and extraction
    // takes from it what it inflated, whether the entry then proves whole or
    // damaged, and an entry declared larger than what is left is refused
    // before it is inflated. Set from the archive's size on opening.
    uint64_t inflateBudget() const { return m_budget; }
    void setInflateBudget(uint64_t bytes) { m_budget = bytes; }

    // Set by a read or extraction refused for its size; cleared when another
    // entry is positioned or starts.
    Refusal refusal() const { return m_refusal; }
    // For the current entry's bytes inflated whole by another Zip_File on
    // the same archive: charged as a read of the entry to its end would be,
    // and the entry counts as read. False (nothing charged) when the entry
    // was started already or may not be inflated whole.
    bool chargeCurrentWhole();

    // The one reader of whole entries: the current entry from its start,
    // inflated into `bytes`, which end up exactly its size. False (and
    // `bytes` empty) when it is refused for its size (refusal() says so),
    // or does not arrive whole; charged to the budget as read() charges,
    // except that one that does not arrive whole costs its declared size.
    // An entry of up to `inflatedWhole` bytes read as bytes is inflated
    // straight into `bytes` through one inflate state and input buffer kept
    // from entry to entry, so that a read of many entries takes no memory per
    // entry but the entry's own; text and any other entry grow with what
    // arrives, not with what its header promises.
    bool readCurrentWhole(std::vector<uint8_t>& bytes);
    bool readCurrentWhole(std::string& bytes);
    static constexpr uint64_t inflatedWhole = 8u * 1024 * 1024;

    // The current entry's stored bytes, not inflated, into a file of their
    // own, in steps through a small buffer, so that no block larger than
    // that is taken however large the entry; false for an entry that is
    // encrypted, of another method, or does not read whole, and when the
    // file cannot be made or written.
    bool copyCurrentRaw(Zip_Raw_Entry& entry);

    bool isOpen() const { return m_handle != nullptr; }
    uint64_t entryCount() const { return m_entryCount; }
    const std::wstring& path() const { return m_path; }

    // The current entry as last read: its full UTF-8 name as stored (with
    // '/'), and the low 32 bits of its uncompressed size.
    const std::string& currentName() const { return m_name; }
    uint32_t currentSize() const { return m_size; }
    uint64_t currentFullSize() const { return m_fullSize; }

    struct Time {
        int second = 0, minute = 0, hour = 0, day = 0, month = 0 /* from 0 */, year = 0;
    };
    const Time& currentTime() const { return m_time; }
    uint32_t currentDosDate() const { return m_dosDate; }
    uint32_t currentInternalAttributes() const { return m_internalAttributes; }
    uint32_t currentExternalAttributes() const { return m_externalAttributes; }

private:
    friend class Zip_Entry_Inflater;

    struct IndexedPosition {
        uint64_t directoryOffset;
        uint64_t number;
        uint64_t size;
        uint64_t compressedSize;
    };

    bool canPosition() const { return m_handle && m_entryCount != 0; }
    // Closes a read under way, so that the current entry is read from its
    // start; false without an archive.
    bool restartCurrent();
    template <class Bytes>
    bool readWhole(Bytes& bytes);
    // The current entry through the inflater kept for whole reads.
    Zip_Inflated inflateKept(std::vector<uint8_t>& bytes);
    void buildIndex();
    bool finishEntry();
    // Whether the current entry may be inflated whole; sets the refusal.
    bool admitCurrent();
    // Takes inflated bytes from the budget; false (and refused) past it.
    bool charge(uint64_t bytes);
    // Takes what an inflate that failed produced, down to nothing left; the
    // entry's failure stays what it is reported as.
    void spend(uint64_t bytes);
    // A whole read that failed unrefused costs the entry's declared size, of
    // which what it charged on the way (since the budget stood at
    // `budgetBefore`) is part: its memory was taken for that size before the
    // bytes came, so records that all name one damaged entry are bounded as
    // whole ones are.
    void chargeWholeEntry(uint64_t budgetBefore);

    void* m_handle = nullptr;
    uint64_t m_entryCount = 0;
    std::string m_name;
    uint32_t m_size = 0;
    uint64_t m_fullSize = 0;
    uint64_t m_budget = 0;
    Refusal m_refusal = Refusal::none;
    bool m_entryOpen = false;
    // The open entry was read to its end and closed; reads give 0 until the
    // entry is opened again.
    bool m_entryDone = false;
    std::optional<std::string> m_password;
    std::wstring m_path;
    Time m_time;
    uint32_t m_dosDate = 0;
    uint32_t m_internalAttributes = 0;
    uint32_t m_externalAttributes = 0;
    // The current entry's record beyond what the accessors give.
    uint32_t m_crc = 0;
    uint32_t m_method = 0;
    uint32_t m_flags = 0;
    uint64_t m_compressedSize = 0;
    // Where each entry stands, by its name folded as locateFile compares
    // names; made by the first look-up.
    std::unordered_map<std::string, IndexedPosition> m_index;
    bool m_indexed = false;
    char m_nameBuffer[256];
    // Made by the first whole read that may use it.
    std::unique_ptr<Zip_Entry_Inflater> m_inflater;
};

// Inflates whole entries of an archive through buffers kept from entry to
// entry, so that no memory is taken per entry but the entry's own: for work
// on other threads, where taking and freeing memory costs every thread of the
// process, and for a read of many entries, where blocks taken and freed
// between the blocks it keeps would leave the heap in holes that every later
// block has to search past. Only plain entries (stored or deflated, not encrypted, without
// 64-bit records) whose local header agrees with the directory are read here;
// any other entry is refused, for Zip_File to read as always.
class Zip_Entry_Inflater {
public:
    explicit Zip_Entry_Inflater(const std::wstring& path);
    ~Zip_Entry_Inflater();

    Zip_Entry_Inflater(const Zip_Entry_Inflater&) = delete;
    Zip_Entry_Inflater& operator=(const Zip_Entry_Inflater&) = delete;

    // The entry at `position` of `archive` (opened on the same file) into
    // `out`, which is sized to the entry; true only when all of it arrived
    // and passed its checksum. The archive's budget plays no part. An entry
    // whose stored size is implausible for its size is refused unread, so
    // no more is read than the entry can hold.
    bool inflate(Zip_File& archive, const Zip_File::Position& position, std::vector<uint8_t>& out);

    using Outcome = Zip_Inflated;
    // The archive's current entry as inflate() reads one, into `out`, sized
    // to the entry; the archive's budget plays no part here either.
    Outcome inflateCurrent(Zip_File& archive, std::vector<uint8_t>& out);

private:
    Outcome inflateAt(Zip_File& archive, const Zip_File::Position& position, std::vector<uint8_t>& out);
    bool readAt(uint64_t offset, void* buffer, size_t size);

    struct Stream;
    void* m_file;
    uint64_t m_fileSize = 0;
    std::unique_ptr<Stream> m_stream;
    std::vector<uint8_t> m_input;
};

// What an entry written with entry information carries instead of no date and
// no attributes.
struct Zip_Entry_Info {
    Zip_File::Time time;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
};

// Writes an archive. Every failure raises std::runtime_error whose message is
// the bare step: "zipOpen", "begin_write_file" or "write_file".
class Zip_Write_File {
public:
    static constexpr size_t writeStep = 16 * 1024 * 1024;

    // create: a new archive in place of any file of that name; otherwise
    // entries are added to an existing archive.
    Zip_Write_File(const std::wstring& path, bool create, const char* password = nullptr);
    // Closes when close() was not called; its result is then lost.
    ~Zip_Write_File();

    Zip_Write_File(const Zip_Write_File&) = delete;
    Zip_Write_File& operator=(const Zip_Write_File&) = delete;

    // Starts the next entry (finishing the previous one). Every '\' of the name
    // is stored as '/'. Without entry information the entry has no attributes
    // and the local time at which the archive was opened for writing.
    // Returns 0.
    int openEntry(const char* utf8Name, const Zip_Entry_Info* info = nullptr);
    int openEntry(const char* utf8Name, const Zip_Entry_Info* info, const char* password);
    // Appends to the open entry.
    void write(const void* buffer, size_t count);
    // One whole entry of stored bytes as another archive held them, with
    // their method, checksum and size; the time of the save. Raises as
    // openEntry and write do.
    void writeRawEntry(const char* utf8Name, const Zip_Raw_Entry& entry);
    // Finishes the open entry and writes the central directory. True when the
    // archive was completed; the object is closed either way.
    bool close();

private:
    struct Entry;
    bool finishEntry();
    // Into the open raw entry; false at a failed step.
    bool writeRaw(const uint8_t* data, size_t size);
    bool copyStoredFile(const Zip_Stored_File& file);

    void* m_handle = nullptr;
    std::optional<std::string> m_password;
    Entry* m_entry = nullptr;
    // DOS date (high 16 bits) and time of the save.
    uint32_t m_savedAt = 0;
};
