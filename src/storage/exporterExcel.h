// The topics of the open container as one printable worksheet of a new xlsx
// workbook: a header block, then per topic its snapshot, fields, document
// references, related topics and comments with their pictures.
#pragma once

#include "platform/vcl/Memory_stream.h"
#include "platform/xls/Workbook.h"

#include <memory>
#include <string>
#include <vector>

class Comment;
class CommentFile;
class StorageHost;
class DocumentReference;
class Topic;

// One loaded model file as the host lists it.
struct ProjectInfo {
    std::wstring fileName;  // the host property "FileName"
    std::wstring timeStamp; // the host property "Time Stamp"
};

namespace exporter {

// A merged block of cells waiting for its picture.
struct ImageExportData {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
    const vcl::MemoryStream* stream = nullptr; // the snapshot; not owned, may be null
};

// The factor that fits a picture of width x height into an area of
// areaWidth x areaHeight less `margin` of each side: the smaller of the two
// sides' factors, so both fit; a picture that fits already is never enlarged (1).
double fitFactor(int width, int height, int areaWidth, int areaHeight, double margin);

// The name a save dialog proposes for the workbook: `fileName` without its
// folder and extension, else one made from the loaded model's file name
// ("house - Comments"), else the comments text alone.
std::wstring proposedWorkbookName(const std::wstring& fileName, const std::wstring& modelFileName);

class Excel {
public:
    // Picture quality: the snapshots shrunk to their place, shrunk to half
    // their size, or kept as they are.
    enum ImageMode { Low = 0, Medium = 1, High = 2 };

    // Exports `document` (none: an empty sheet) for the user of `host`.
    Excel(StorageHost& host, const CommentFile* document)
        : m_host(host)
        , m_document(document)
    {
    }
    ~Excel() = default;
    Excel(const Excel&) = delete;
    Excel& operator=(const Excel&) = delete;

    // Writes every topic of the document into a new workbook at `path`, its
    // pictures by `imageMode`. Raises xls::CreateError when the file cannot
    // be made there, other exceptions for other failures; shows nothing.
    void write(const std::wstring& path, int imageMode);

private:
    enum class Style {
        Plain,
        Boxed,
        Title,
        Separator,
        ListHeader,
        CommentsHeader,
        ModifiedLabel,
        ModifiedValue,
        CreatedLabel,
        CreatedValue,
    };

    void reset();
    void createWorkbook();
    void setUpPage();
    void writeSheet();
    void writeHeader();
    void writeTopic(const Topic& topic);
    void writeComment(const Comment& comment, const vcl::MemoryStream* picture);
    void writeReferenceCell(int column, int columns, const DocumentReference& reference);
    void writePictures();

    // Cells in the cursor's row.
    void put(int column, const std::wstring& text, Style style);
    void merge(int column, int columns, int rows);
    void mergeWith(int column, int columns, int rows, const std::wstring& text, Style style);
    void applyStyle(int column, int row, int columns, int rows, Style style);
    void fieldRow(const char* leftKey, const std::wstring& left, const char* rightKey, const std::wstring& right);
    void endRow(int height);
    void addPictureBlock(int columns, int rows, const vcl::MemoryStream* stream);

    StorageHost& m_host;
    const CommentFile* m_document;
    int m_imageMode = Low;
    std::unique_ptr<xls::Workbook> m_workbook;
    xls::Worksheet* m_sheet = nullptr;
    int m_column = 0;
    int m_row = 0;
    double m_margin = 0.05;
    double m_halfSize = 0.5;
    std::vector<ImageExportData> m_pictures;
};

} // namespace exporter
