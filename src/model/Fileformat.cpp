/*
 * Turns a file format into the texts a user sees and decides which formats a file may be saved in.
 * Name and extension are translated texts, found through a key built from the format's word, so a
 * new format needs a word in keyWord as well as its texts.
 */
#include "model/Fileformat.h"

#include "framework/Ks_plugin_base.h"

namespace {

// The word that names the format in its text keys; null for none.
const char* keyWord(const FileFormat& f)
{
    if (f.isComments1())
        return "comments_1";
    if (f.isComments2())
        return "comments_2";
    if (f.isBcf10())
        return "bcf_1_0";
    if (f.isBcf20())
        return "bcf_2_0";
    if (f.isBcf21())
        return "bcf_2_1";
    return nullptr;
}

std::wstring keyText(const FileFormat& f, const char* suffix)
{
    const char* word = keyWord(f);
    if (!word)
        return std::wstring();
    // For BCF 2.1 and ".name" the key is "fileFormat.bcf_2_1.name"; a format without a word gives
    // an empty text and no look-up.
    return translateText((std::string("fileFormat.") + word + suffix).c_str());
}

} // namespace

std::wstring FileFormat::versionText() const
{
    if (isBcf10())
        return L"1.0";
    if (isBcf20())
        return L"2.0";
    if (isBcf21())
        return L"2.1";
    if (isComments2())
        return L"KS2";
    return L"NEW";
}

std::wstring FileFormat::name() const { return keyText(*this, ".name"); }

std::wstring FileFormat::extension() const { return keyText(*this, ".extension"); }

std::vector<FileFormat> saveFormatsFor(FileFormat format)
{
    // A file that has a format keeps its BCF version, and the bimcollab variants are offered as
    // the plain one. Codes not listed give an empty list.
    switch (format.code()) {
    case FileFormat::none:
        return {FileFormat::bcf_2_1, FileFormat::bcf_2_0, FileFormat::bcf_1_0, FileFormat::comments_2};
    case FileFormat::comments_2:
        return {FileFormat::comments_2};
    case FileFormat::bcf_1_0:
        return {FileFormat::bcf_1_0};
    case FileFormat::bcf_2_0:
    case FileFormat::bcf_2_0_bimcollab:
        return {FileFormat::bcf_2_0};
    case FileFormat::bcf_2_1:
    case FileFormat::bcf_2_1_bimcollab:
        return {FileFormat::bcf_2_1};
    default:
        return {};
    }
}

std::wstring fileDialogFilter(const std::vector<FileFormat>& formats)
{
    std::wstring filter;
    for (const FileFormat& f : formats)
        filter += f.name() + L"|*" + f.extension() + L"|";
    // Every pair ends in a bar, and only "*" is put before the extension, so the translated text
    // must bring its own dot.
    return filter;
}
