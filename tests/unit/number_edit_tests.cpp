// The number edit: its text cleaning, conversion, range check and formatting
// over two sets of separators, and on real windows its entry, exit and
// typing.
#include "Control_fixture.h"

#include "base/Ks_localization.h"
#include "base/Ksformat.h"
#include "controls/Ks_editors_grid.h"
#include "controls/Ks_number_edit.h"
#include "framework/Helpfunctions.h"

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::pumpMessages;
using testing_controls::typeText;

namespace {

// The thousands separator is given as the number 0x00A0, since a no-break space in the source
// would look like a plain one. The decimal member comes first in both constants, the thousands
// member second.
const NumberSeparators kComma{L',', 0x00A0}; // decimal ',' and no-break space thousands
const NumberSeparators kPoint{L'.', L','};

// Puts the separators in place for the life of the object.
class Separators {
public:
    // The lambda holds its own copy of s, because the source is called long after the
    // constructor's parameter is gone.
    explicit Separators(NumberSeparators s) { setNumberSeparatorsSource([s] { return s; }); }
    // An empty source is put in place, not the one found at construction. Guards therefore do not
    // nest: the end of an inner one would also end the outer one's separators.
    ~Separators() { setNumberSeparatorsSource({}); }
};

// Records the range messages instead of showing them.
class Messages {
public:
    // The hook is saved in the initializer list, before the body replaces it, so the destructor
    // can put back what was there.
    Messages() : m_saved(KS_number_edit::showMessage)
    {
        s_shown = &shown;
        // showMessage is a plain function pointer, so the lambda may capture nothing and reaches
        // the vector through the static s_shown. Caption and text are joined with a bar, the form
        // in which the tests compare them.
        KS_number_edit::showMessage = [](const std::wstring& text, const std::wstring& caption) {
            s_shown->push_back(caption + L"|" + text);
            return 1;
        };
    }
    ~Messages() { KS_number_edit::showMessage = m_saved; }
    std::vector<std::wstring> shown;

private:
    // Shared by all objects of the class and set by the latest constructor, so only one recorder
    // may be alive at a time.
    static inline std::vector<std::wstring>* s_shown = nullptr;
    int (*m_saved)(const std::wstring&, const std::wstring&);
};

// Each character is mapped once, in a single pass. With kComma "1,234.75" gets a no-break space
// after the 1 and a comma before the 75; replacing all points first and all commas after would
// turn the new decimal comma into a thousands separator too.
std::wstring local(const std::wstring& text, const NumberSeparators& s)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = c == L'.' ? s.decimal : c == L',' ? s.thousands : c;
    return out;
}

} // namespace

TEST(NumberText, FormatFloatInBothLocales)
{
    struct Case {
        const wchar_t* format;
        double value;
        const wchar_t* expected; // '.' and ',' stand for the locale's separators
    };
    // Sections split by semicolons serve positive, negative and zero values in that order. The
    // value 1e20 is beyond a 64-bit integer, so its digits cannot come from a conversion to one.
    const Case cases[] = {
        {L"0.########", 0, L"0"},
        {L"0.########", 2.5, L"2.5"},
        {L"0.########", -1234.125, L"-1234.125"},
        {L"0.00", 2.5, L"2.50"},
        {L"#,##0.00", 1234567.891, L"1,234,567.89"},
        {L"#,##0.00", -0.001, L"0.00"}, // no "-0.00"
        {L"#.##", 0.5, L".5"},
        {L"000", 7, L"007"},
        {L"0.0#", 1.234, L"1.23"},
        {L"0.00;(0.00);zero", -3, L"(3.00)"},
        {L"0.00;(0.00);zero", 0, L"zero"},
        {L"0 \"m\"", 12.4, L"12 m"},
        {L"0.00", 1e20, L"100000000000000000000.00"},
    };
    for (const NumberSeparators& s : {kComma, kPoint}) {
        Separators guard(s);
        // The format goes in unchanged for both locales, as its point and comma are placeholders;
        // only the expected text is translated.
        for (const Case& c : cases)
            EXPECT_EQ(FormatFloat(c.format, c.value), local(c.expected, s)) << c.format << " " << c.value;
    }
}

TEST(NumberText, CountDecimalPlacesFollowsTheInjectedSeparator)
{
    Separators guard(kComma);
    EXPECT_EQ(countDecimalPlaces(L"1,25"), 2);
    EXPECT_EQ(countDecimalPlaces(L"1.5"), 1); // '.' when the locale's separator is absent
}

TEST(NumberText, FormatTextTakesLfAsAnArgument)
{
    // The arguments are used in order, the first for %lf and the second for %s. A %lx is no
    // placeholder here and is copied as it stands.
    EXPECT_EQ(formatText(L"Max %lf, %s %lx", {L"100.000000", L"a"}), L"Max 100.000000, a %lx");
}

TEST(NumberEditText, CleaningAndConversionInBothLocales)
{
    struct Case {
        const wchar_t* range; // ',' stands for the locale's decimal separator
        const wchar_t* text;  // '.' and ',' stand for the locale's separators
        const wchar_t* cleaned;
        double value;
        int decimals;
    };
    // The last row has seven decimals and expects a count of 6, which is the highest count
    // reported; the text itself keeps all seven.
    const Case cases[] = {
        {L"0123456789-", L"1,234", L"1234", 1234, 0},           // thousands dropped, not a cut
        {L"0123456789-", L"1,234.75", L"1234", 1234, 0},        // no decimals allowed: cut
        {L"0123456789-,", L"1,234.75", L"1234.75", 1234.75, 2}, // decimals kept
        {L"0123456789-,", L"-12.5abc", L"-12.5", -12.5, 1},
        {L"0123456789-,", L"", L"", 0, 9},                      // empty: entry decimals
        {L"0123456789-,", L"--5", L"--5", 0, 0},                 // no leading number
        {L"0123456789-,", L"3.1415926", L"3.1415926", 3.1415926, 6},
    };
    for (const NumberSeparators& s : {kComma, kPoint}) {
        Separators guard(s);
        for (const Case& c : cases) {
            KS_number_edit edit;
            edit.set_char_range(c.range);
            // No text in the table yields 9 decimals by counting, so a 9 can only come from this
            // fallback.
            edit.entryDecimals = 9;
            EXPECT_EQ(cleanNumberText(local(c.text, s), edit.CharRange, s), local(c.cleaned, s)) << c.text;
            edit.setText(local(c.text, s));
            EXPECT_DOUBLE_EQ(edit.get_value(), c.value) << c.text;
            EXPECT_EQ(edit.currentDecimals, c.decimals) << c.text;
            EXPECT_EQ(edit.Text(), local(c.text, s)) << "reading never rewrites the text";
            std::wstring text = local(c.text, s);
            // Unlike get_value, this call does write the cleaned text into the edit, so it has to
            // follow the check that reading left the text alone.
            edit.remove_empty_places(text);
            EXPECT_EQ(edit.Text(), local(c.cleaned, s));
        }
    }
    Separators guard(kComma);
    // A plain space and a no-break space are both skipped as thousands separators.
    EXPECT_DOUBLE_EQ(numberFromText(L"1 234\u00A0567,5", L','), 1234567.5);
}

TEST(NumberEditText, RangeCheckSnapsAHairOutsideAndRefusesTheRest)
{
    struct Case {
        double min, max;
        const wchar_t* text;
        bool result;
        const wchar_t* shown;  // text afterwards
        const wchar_t* message; // empty: none
    };
    // These strings must outlive the table below, which keeps only their c_str() pointers.
    const std::wstring high = formatText(getLibraryText(16), {L"100.000000"});
    const std::wstring low = formatText(getLibraryText(17), {L"-100.000000"});
    // The double nearest to 100.00000000000001 is one step above 100, so the first row really is
    // out of range before it is snapped to the limit. In the last row Min and Max are both 0,
    // which means no limits at all.
    const struct Case cases[] = {
        {0, 100, L"100.00000000000001", true, L"100", L""},
        {0, 100, L"101", false, L"101", high.c_str()},
        {0, 100, L"50", true, L"50", L""},
        {-100, -10, L"-9.9999999999999", true, L"-10", L""},
        {-100, -10, L"-100.00000000000001", true, L"-100", L""},
        {-100, -10, L"-101", false, L"-101", low.c_str()},
        {0, 0, L"1000000000", true, L"1000000000", L""},
    };
    Separators guard(kPoint);
    for (const Case& c : cases) {
        // A new recorder for each row keeps one row's messages out of the next.
        Messages messages;
        KS_number_edit edit;
        edit.set_char_range(L"0123456789-.");
        edit.Min = c.min;
        edit.Max = c.max;
        edit.setText(c.text);
        EXPECT_EQ(edit.check_value(), c.result) << c.text;
        EXPECT_EQ(edit.Text(), c.shown) << c.text;
        if (*c.message)
            EXPECT_EQ(messages.shown, std::vector<std::wstring>{getLibraryText(26) + L"|" + c.message}) << c.text;
        else
            EXPECT_TRUE(messages.shown.empty()) << c.text;
    }

    // A handler that turns the check off decides alone, silently.
    Messages messages;
    KS_number_edit edit;
    // The 5 lies within the limit, so the false result below can only come from the handler.
    edit.Max = 10;
    edit.setText(L"5");
    edit.OnPerformCheck = [](TComponent*, bool& checkIt, bool& checkResult) { checkIt = checkResult = false; };
    EXPECT_FALSE(edit.check_value());
    EXPECT_TRUE(messages.shown.empty());
}

// With a single argument, "%n %s %lf" keeps %n, gives the argument to %s and leaves nothing for
// %lf, hence the trailing space in the expected text.
TEST(NumberEditText, TheMessageTextIsNeverACFormat)
{
    Messages messages;
    KS_number_edit edit;
    edit.Max = 1;
    edit.setText(L"5");
    // A translated text with stray conversions stays as it is.
    EXPECT_EQ(formatText(L"%n %s %lf", {L"1.000000"}), L"%n 1.000000 ");
    EXPECT_FALSE(edit.check_value());
    // Asserted rather than expected, because the next line indexes the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(L"1.000000"), std::wstring::npos);
}

class NumberEditWindow : public ControlTest {
protected:
    KS_number_edit* edit(RECT bounds = {10, 10, 120, 21})
    {
        auto* e = add<KS_number_edit>(nullptr, bounds);
        // The result is dropped: the call is made so that the windows exist before a test uses the
        // edit.
        form->Handle();
        return e;
    }
    // A test may install another source during its run; this guard's destructor clears that one as
    // well.
    Separators guard{kPoint};
    Messages messages;
};

TEST_F(NumberEditWindow, EntryShowsAPlainNumberAndExitTheFormattedValue)
{
    auto* e = edit();
    auto* other = edit({10, 50, 120, 21});
    e->set_char_range(L"0123456789-,");
    e->set_format(L"#,##0.00");
    e->set_value(1234.5);
    EXPECT_EQ(e->Text(), L"1,234.50");
    EXPECT_EQ(GetWindowLongW(e->Handle(), GWL_STYLE) & ES_RIGHT, ES_RIGHT);
    ASSERT_TRUE(e->SetFocus());
    // Entry drops the thousands separator but keeps both decimals, and this rewriting does not
    // count as a modification.
    EXPECT_EQ(e->Text(), L"1234.50");
    EXPECT_FALSE(e->Modified());
    EXPECT_DOUBLE_EQ(e->entryValue, 1234.5);
    typeText(e, L"2.5");
    EXPECT_EQ(e->Text(), L"2.5");
    other->SetFocus();
    EXPECT_EQ(e->Text(), L"2.50");
    EXPECT_TRUE(e->Modified());
    EXPECT_TRUE(e->ModifiedValue);

    // The same value with another number of decimals: Modified only.
    ASSERT_TRUE(e->SetFocus());
    typeText(e, L"2.5");
    other->SetFocus();
    EXPECT_TRUE(e->Modified());
    EXPECT_FALSE(e->ModifiedValue);
}

TEST_F(NumberEditWindow, RefusedExitKeepsFocusAndShowsTheEntryValue)
{
    auto* e = edit();
    auto* other = edit({10, 50, 120, 21});
    e->Max = 100;
    e->set_value(40);
    ASSERT_TRUE(e->SetFocus());
    typeText(e, L"150");
    other->SetFocus();
    // The queue is emptied first, so the focus is checked where it finally settles. The single
    // message below shows that returning to the edit does not report the range again.
    pumpMessages();
    EXPECT_TRUE(e->Focused());
    EXPECT_EQ(e->Text(), L"40");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(L"100.000000"), std::wstring::npos);
    e->SelectAll();
    typeText(e, L"99");
    other->SetFocus();
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(e->Text(), L"99");
}

TEST_F(NumberEditWindow, EitherPointKeyTypesOneLocaleSeparator)
{
    // Replaces the fixture's point before the edit is created, so set_char_range below turns the
    // point of its argument into a comma.
    setNumberSeparatorsSource([] { return kComma; });
    auto* e = edit();
    e->set_char_range(L"0123456789-.");
    EXPECT_EQ(e->CharRange, L"0123456789-,");
    ASSERT_TRUE(e->SetFocus());
    // The point becomes the comma after the 1, and the comma typed after the 5 is refused as a
    // second separator, leaving "1,52".
    typeText(e, L"1.5,2");
    EXPECT_EQ(e->Text(), L"1,52");

    auto* whole = edit({10, 50, 120, 21});
    ASSERT_TRUE(whole->SetFocus());
    typeText(whole, L"7.5");
    EXPECT_EQ(whole->Text(), L"75"); // no decimals allowed by default
}

TEST_F(NumberEditWindow, ASeparatorTypedOverASelectionCountsTheTextWithoutIt)
{
    setNumberSeparatorsSource([] { return kComma; });
    auto* e = edit();
    e->set_char_range(L"0123456789-,");
    const struct {
        const wchar_t* text;
        int selStart, selLength;
        const wchar_t* typed;
        const wchar_t* result;
    } cases[] = {
        {L"1,5", 1, 2, L",75", L"1,75"},  // the separator is in the selection
        {L"1,5", 0, 3, L"2.5", L"2,5"},   // all of it
        {L"1,5", 2, 1, L",7", L"1,7"},    // the separator stays: the second is refused
        {L"1,5", 0, 1, L"3,", L"3,5"},    // the same before it
        {L"12", 1, 1, L".4", L"1,4"},     // no separator at all
    };
    ASSERT_TRUE(e->SetFocus());
    for (const auto& c : cases) {
        // The text is set before the selection, which refers to positions in the new text.
        e->setText(c.text);
        e->setSelStart(c.selStart);
        e->setSelLength(c.selLength);
        typeText(e, c.typed);
        EXPECT_EQ(e->Text(), c.result) << c.text << " + " << c.typed;
    }
    e->setText(L"1,5");
    e->setSelStart(1);
    e->setSelLength(2);
    // Were the separator refused here, the 7 would replace the selected ",5" and the value would
    // be 175.
    typeText(e, L",75");
    EXPECT_DOUBLE_EQ(e->get_value(), 1.75) << "not 175";
}

TEST_F(NumberEditWindow, AlignmentRecreatesTheWindowAndTheGridFollowsIt)
{
    auto* e = edit();
    e->set_alignment(taCenter);
    // Masking with both style bits proves that the right alignment is gone, not merely that
    // centering was added. The handle is asked for again after the change instead of being kept
    // from before.
    EXPECT_EQ(GetWindowLongW(e->Handle(), GWL_STYLE) & (ES_RIGHT | ES_CENTER), ES_CENTER);
    int32_t format = 0;
    KS_editors_grid::update_text_format(e, format);
    EXPECT_EQ(format & DT_RIGHT, 0);
    e->set_alignment(taRightJustify);
    KS_editors_grid::update_text_format(e, format);
    EXPECT_EQ(format & DT_RIGHT, DT_RIGHT);
    const RECT r = e->fit_rect(RECT{0, 0, 10, 10}, true);
    // Only the width is checked, 10 less 2; how the two pixels are shared between the sides is
    // left open.
    EXPECT_EQ(r.right - r.left, 8);
}
