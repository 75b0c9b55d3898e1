// The file format of a document, archive, reader, writer or viewpoint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileFormat {
public:
    enum Code : int32_t {
        none = 0,
        comments_1 = 1,
        comments_2 = 2,
        bcf_1_0 = 3,
        bcf_2_0 = 4,
        bcf_2_0_bimcollab = 5,
        bcf_2_1 = 6,
        bcf_2_1_bimcollab = 7,
    };

    FileFormat() = default;
    FileFormat(int32_t code) : m_code(code) {} // NOLINT: formats are passed as codes

    int32_t code() const { return m_code; }

    bool isNone() const { return m_code == none; }
    bool isComments1() const { return m_code == comments_1; }
    bool isComments2() const { return m_code == comments_2; }
    bool isBcf10() const { return m_code == bcf_1_0; }
    bool isBcf20() const { return m_code == bcf_2_0 || m_code == bcf_2_0_bimcollab; }
    bool isBcf21() const { return m_code == bcf_2_1 || m_code == bcf_2_1_bimcollab; }
    bool isBcf2x() const { return isBcf20() || isBcf21(); }

    // The text of bcf.version: "1.0", "2.0", "2.1", "KS2" or "NEW".
    std::wstring versionText() const;
    // Localised display name and extension (with its dot); empty for none.
    std::wstring name() const;
    std::wstring extension() const;

    friend bool operator==(FileFormat a, FileFormat b) { return a.m_code == b.m_code; }
    friend bool operator!=(FileFormat a, FileFormat b) { return a.m_code != b.m_code; }

private:
    int32_t m_code = none;
};

// The formats offered for saving a document of the given format.
std::vector<FileFormat> saveFormatsFor(FileFormat format);

// A file dialog's filter: "name|*ext|" for each format, in order.
std::wstring fileDialogFilter(const std::vector<FileFormat>& formats);
