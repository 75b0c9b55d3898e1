#include "Host.h"

#include "framework/Host_api.h"
#include "framework/Localizer.h"
#include "model/Fileformat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Texts of the stand-in host reached through a localizer of our own.
class FileFormatTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        for (const char* word : {"comments_1", "comments_2", "bcf_1_0", "bcf_2_0", "bcf_2_1"}) {
            // Each expected text carries its key word: comments_1 yields the name N:comments_1 and
            // the extension .ecomments_1, so a mixed-up key shows in the failure.
            host::state().texts[std::string("fileFormat.") + word + ".name"] = L"N:" + std::wstring(word, word + strlen(word));
            host::state().texts[std::string("fileFormat.") + word + ".extension"] = L".e" + std::wstring(word, word + strlen(word));
        }
        g_localizer = &localizer;
    }
    // The localizer is a member of the fixture, so the global pointer must be cleared before it
    // dangles.
    void TearDown() override { g_localizer = nullptr; }

    vcl_ks::Localizer localizer{1};
};

std::vector<int> codes(const std::vector<FileFormat>& formats)
{
    std::vector<int> out;
    for (FileFormat f : formats)
        out.push_back(f.code());
    return out;
}

} // namespace

TEST_F(FileFormatTexts, EachCodeWithItsPredicatesTextsAndSaveList)
{
    struct Case {
        int code;
        const char* flags; // none, comments_2, bcf 1.0, 2.0, 2.1, 2.x
        const wchar_t* version;
        const wchar_t* word;
        // Codes expected in this order. Codes 4 and 5 both save as 4, 6 and 7 both as 6; code 1
        // has texts but nothing to save as.
        std::vector<int> saveList;
    } cases[] = {
        {0, "100000", L"NEW", L"", {6, 4, 3, 2}},
        {1, "000000", L"NEW", L"comments_1", {}},
        {2, "010000", L"KS2", L"comments_2", {2}},
        {3, "001000", L"1.0", L"bcf_1_0", {3}},
        {4, "000101", L"2.0", L"bcf_2_0", {4}},
        {5, "000101", L"2.0", L"bcf_2_0", {4}},
        {6, "000011", L"2.1", L"bcf_2_1", {6}},
        {7, "000011", L"2.1", L"bcf_2_1", {6}},
        {8, "000000", L"NEW", L"", {}},
        {-1, "000000", L"NEW", L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const FileFormat f(c.code);
        const std::string flags = {f.isNone() ? '1' : '0', f.isComments2() ? '1' : '0', f.isBcf10() ? '1' : '0',
                                   f.isBcf20() ? '1' : '0', f.isBcf21() ? '1' : '0', f.isBcf2x() ? '1' : '0'};
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(f.versionText(), c.version);
        const std::wstring word = c.word;
        EXPECT_EQ(f.name(), word.empty() ? L"" : L"N:" + word);
        EXPECT_EQ(f.extension(), word.empty() ? L"" : L".e" + word);
        EXPECT_EQ(codes(saveFormatsFor(f)), c.saveList);
    }
    EXPECT_TRUE(FileFormat().isNone());
}

TEST_F(FileFormatTexts, DialogFilterJoinsNameAndExtensionPerFormat)
{
    EXPECT_EQ(fileDialogFilter({FileFormat::bcf_2_1, FileFormat::bcf_2_0_bimcollab}),
              L"N:bcf_2_1|*.ebcf_2_1|N:bcf_2_0|*.ebcf_2_0|");
    // No formats give an empty filter, without even the closing bar that ends each pair above.
    EXPECT_EQ(fileDialogFilter({}), L"");
}
