/*
 * Checks what grids and message boxes tell assistive tools through IAccessible and IEnumVARIANT,
 * using real windows. The fixture builds a grid whose cell texts spell out their own row and
 * column, so a returned name shows which cell was read. A test either wraps that grid in an object
 * of its own, kept in the fixture and released at tear-down, or sends WM_GETOBJECT and works with
 * the object the grid makes for itself. Where an answer depends on the platform's standard object,
 * a replacement maker has to be installed before the object under test is built. The lifetime
 * tests drop the grid or detach the source first and expect E_FAIL from references that survive.
 */
#include "Control_fixture.h"

#include "base/Ks_localization.h"
#include "controls/Accessibility.h"
#include "controls/Ks_common_grid.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>
#include <vector>

using testing_controls::ControlTest;
using testing_controls::pumpMessages;

namespace {

// Packs a child number the way IAccessible methods take it. 0 means the object itself; a grid cell
// is row * 1000 + column + 1, so 2004 is row 2, column 3.
VARIANT child(LONG number)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = number;
    return v;
}

// A BSTR answer as text; the BSTR is freed.
std::wstring take(BSTR text)
{
    // The length comes from the BSTR itself, so embedded null characters would survive. A null
    // BSTR turns into an empty string, and SysFreeString accepts null.
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

std::wstring nameOf(IAccessible* object, LONG number)
{
    // Starts as null because EXPECT_EQ does not stop the test: after a failed call that sets
    // nothing, take() still gets a valid argument and returns an empty string.
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(child(number), &name), S_OK) << number;
    return take(name);
}

// A maker that fails and clears the out pointer. Objects built while it is installed report false
// from hasStandardObject().
HRESULT WINAPI noStandardObject(HWND, LONG, REFIID, void** object)
{
    *object = nullptr;
    return E_FAIL;
}

// Replaces how objects find the platform's standard object, for one test.
class StandardObjectSwap {
public:
    explicit StandardObjectSwap(KS::Accessible::StandardObjectMaker maker) : m_saved(KS::Accessible::standardObjectMaker)
    {
        KS::Accessible::standardObjectMaker = maker;
    }
    // Runs even when an ASSERT leaves the test early, so the static maker does not stay replaced
    // for the tests that follow.
    ~StandardObjectSwap() { KS::Accessible::standardObjectMaker = m_saved; }

private:
    KS::Accessible::StandardObjectMaker m_saved;
};

// A standard object that names a child as its focus.
class FocusOnChild : public KS::Accessible {
public:
    // Child 5 is a number the grid object must not pass on. In the two-column grid of the focus
    // test it is not even a cell, as row 0 ends at child 2.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        focus->vt = VT_I4;
        focus->lVal = 5;
        return S_OK;
    }

protected:
    Accessible* clone() override { return nullptr; }
    int childCount() override { return 9; }
    BSTR childName(int) override { return nullptr; }
    int childRole(int) override { return 0; }
    int childState(int) override { return 0; }
    int selectedChild() override { return 0; }
};

HRESULT WINAPI focusOnChildObject(HWND, LONG, REFIID, void** object)
{
    *object = static_cast<IAccessible*>(new FocusOnChild);
    return S_OK;
}

class Accessibility : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        // Released while the fixture's windows still exist and before COM is shut down. It stays
        // null in tests that use the grid's own object or a message box, so there is nothing to
        // release then.
        if (object)
            object->Release();
        ControlTest::TearDown();
        CoUninitialize();
    }

    // Cell texts "row,col"; row 0 holds the captions when there is a fixed row.
    KS_common_grid* grid(int cols, int rows, int fixedRows)
    {
        auto* g = add<KS_common_grid>(nullptr, RECT{0, 0, 300, 200});
        g->resetColCount(cols);
        g->setRowCount(rows);
        // No fixed columns, so column 0 holds ordinary cells and its child numbers end in 001, or
        // 1 in row 0.
        g->setDefinedFixedCols(0);
        g->setFixedRows(fixedRows);
        // The handler reads captions each time a cell is asked for, and a column beyond the end of
        // the list gets an empty caption. Without a fixed row, row 0 is data like the others and
        // child 1 reads "0,0".
        g->OnCellData = [this](KS_standard_grid*, GridCellData& cell) {
            if (cell.row == 0 && cell.grid->FixedRows() > 0)
                cell.text = cell.column < static_cast<int>(captions.size()) ? captions[cell.column] : L"";
            else
                cell.text = std::to_wstring(cell.row) + L"," + std::to_wstring(cell.column);
        };
        // Asking for the handle creates the window, which the object needs before it can answer
        // about focus and state.
        g->Handle();
        g->UpdateView();
        return g;
    }

    std::vector<std::wstring> captions;
    // Holds the one reference that new gives; TearDown gives it back.
    KS::GridAccessible* object = nullptr;
};

} // namespace

TEST_F(Accessibility, OnlyExistingCellsOfTheGridAreChildren)
{
    KS_common_grid* g = grid(4, 3, 0);
    object = new KS::GridAccessible(g);

    LONG count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    // 3 rows * 1000 + 4 columns = 3004. The count is the upper end of the numbering, not the
    // number of cells, which is 12; most numbers below it have no cell.
    EXPECT_EQ(count, 3004);

    // The refused numbers probe the gaps: 5 would be row 0, column 4, one past the last column;
    // 1999 would be row 1, column 998; 3001 and 3004 lie within the child count but name row 3,
    // which does not exist.
    struct Case {
        LONG child;
        HRESULT name;
        const wchar_t* text;
    } cases[] = {
        {1, S_OK, L"0,0"},           {4, S_OK, L"0,3"},
        {5, E_INVALIDARG, L""},      {1001, S_OK, L"1,0"},
        {1999, E_INVALIDARG, L""},   {2004, S_OK, L"2,3"},
        {3001, E_INVALIDARG, L""},   {3004, E_INVALIDARG, L""},
        {3005, E_INVALIDARG, L""},   {-1, E_INVALIDARG, L""},
    };
    for (const Case& c : cases) {
        // The out pointer starts as junk, so a method that fails without clearing it is caught
        // here instead of looking correct by luck.
        BSTR name = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->get_accName(child(c.child), &name), c.name) << c.child;
        EXPECT_EQ(take(name), c.text) << c.child;
        VARIANT role;
        EXPECT_EQ(object->get_accRole(child(c.child), &role), c.name == S_OK ? S_OK : E_INVALIDARG) << c.child;
        EXPECT_EQ(role.vt, c.name == S_OK ? VT_I4 : VT_EMPTY) << c.child;
        IDispatch* element = reinterpret_cast<IDispatch*>(1);
        // S_FALSE with a null pointer is the answer for a simple element: the cell exists but has
        // no object of its own, so callers go on asking the grid with the child number.
        EXPECT_EQ(object->get_accChild(child(c.child), &element), c.name == S_OK ? S_FALSE : E_INVALIDARG);
        EXPECT_EQ(element, nullptr);
    }

    VARIANT notANumber;
    VariantInit(&notANumber);
    // A VARIANT of another type is refused even though its value bits are zero, which read as a
    // number would mean the object itself.
    notANumber.vt = VT_BSTR;
    notANumber.bstrVal = nullptr;
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(notANumber, &name), E_INVALIDARG);
}

TEST_F(Accessibility, TheEnumeratorHandsOutExistingCellsInOrder)
{
    KS_common_grid* g = grid(4, 3, 0);
    object = new KS::GridAccessible(g);

    IEnumVARIANT* items = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    auto next = [&](ULONG count, HRESULT expected) {
        std::vector<VARIANT> out(count);
        ULONG fetched = 99;
        EXPECT_EQ(items->Next(count, out.data(), &fetched), expected);
        std::vector<LONG> numbers;
        for (ULONG i = 0; i < fetched; ++i) {
            EXPECT_EQ(out[i].vt, VT_I4);
            numbers.push_back(out[i].lVal);
        }
        return numbers;
    };

    // Five items cross the end of a row: after child 4 comes 1001, and the unused numbers 5 to
    // 1000 are skipped.
    EXPECT_EQ(next(5, S_OK), (std::vector<LONG>{1, 2, 3, 4, 1001}));
    IEnumVARIANT* copy = nullptr;
    ASSERT_EQ(items->Clone(&copy), S_OK);
    // Of 12 cells 5 are taken, so only 7 of the 20 requested come back and S_FALSE marks the short
    // delivery. The clone was made before this call, so its position is still after 1001.
    EXPECT_EQ(next(20, S_FALSE), (std::vector<LONG>{1002, 1003, 1004, 2001, 2002, 2003, 2004}));
    EXPECT_EQ(next(1, S_FALSE), std::vector<LONG>{});

    // The copy goes on where the original stood when it was made.
    VARIANT v;
    ULONG fetched = 0;
    EXPECT_EQ(copy->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(v.lVal, 1002);
    copy->Release();

    EXPECT_EQ(items->Reset(), S_OK);
    // Skipping counts cells, not child numbers: four skipped cells are the whole of row 0, and the
    // next one is 1001.
    EXPECT_EQ(items->Skip(4), S_OK);
    EXPECT_EQ(next(1, S_OK), std::vector<LONG>{1001});
    EXPECT_EQ(items->Skip(7), S_FALSE);
    EXPECT_EQ(items->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(fetched, 0u);
    items->Release();
}

TEST_F(Accessibility, OneObjectAnswersEveryInterface)
{
    KS_common_grid* g = grid(2, 2, 0);
    object = new KS::GridAccessible(g);
    IAccessible* primary = object;

    const IID* primaryIds[] = {&IID_IUnknown, &IID_IDispatch, &IID_IAccessible};
    for (const IID* id : primaryIds) {
        void* answer = nullptr;
        EXPECT_EQ(object->QueryInterface(*id, &answer), S_OK);
        // COM identity rests on IUnknown giving the same pointer each time, so the three
        // interfaces of one inheritance chain must share one address.
        EXPECT_EQ(answer, static_cast<void*>(primary));
        static_cast<IUnknown*>(answer)->Release();
    }
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IOleWindow, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);

    IEnumVARIANT* items = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    IUnknown* back = nullptr;
    // The way back from the enumerator has to end at the same object, not at a copy or at the
    // enumerator's own base pointer.
    EXPECT_EQ(items->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(primary));
    back->Release();
    // One reference is left, the fixture's own. A separate count for the enumerator would give 0
    // here.
    EXPECT_EQ(items->Release(), 1u) << "the count is shared";

    UINT typeInfos = 9;
    EXPECT_EQ(object->GetTypeInfoCount(&typeInfos), E_NOTIMPL);
    EXPECT_EQ(typeInfos, 0u);
    EXPECT_EQ(object->accDoDefaultAction(child(0)), DISP_E_MEMBERNOTFOUND);
    LONG box[4] = {1, 1, 1, 1};
    EXPECT_EQ(object->accLocation(&box[0], &box[1], &box[2], &box[3], child(1)), E_NOTIMPL);
    // All four values start as 1, so the combined value is zero only if each of them was cleared,
    // although the call itself is refused.
    EXPECT_EQ(box[0] | box[1] | box[2] | box[3], 0);
}

TEST_F(Accessibility, CellNamesCarryTheColumnLabelOncePerColumn)
{
    setLibraryTranslateCallback(nullptr);
    captions = {L"Id", L"  Title ", L"  "};
    KS_common_grid* g = grid(3, 4, 1);
    object = new KS::GridAccessible(g);

    // The steps share one object and build on each other: the label is spoken only when the
    // current column differs from the one at the previous name request. Captions are trimmed, so "
    // Title " gives "Title" and "  " counts as empty.
    struct Step {
        int col;
        LONG child;
        const wchar_t* name;
    } steps[] = {
        {1, 1002, L"Kolumna:Title:1,1"}, // moved to column 1
        {1, 1002, L"1,1"},               // still there
        {1, 2003, L"2,2"},               // the label follows the current column, not the cell read
        {2, 2003, L"2,2"},               // an empty label gives no prefix
        {0, 3001, L"Kolumna:Id:3,0"},
        {0, 3001, L"3,0"},
        {1, 3001, L"Kolumna:Title:3,0"},
    };
    for (const Step& s : steps) {
        g->setCol(s.col);
        EXPECT_EQ(nameOf(object, s.child), s.name) << s.col << " " << s.child;
    }

    // The label's word comes from the library's texts.
    setLibraryTranslateCallback([](const char* key) -> const wchar_t* {
        return std::string(key) == "grid.column_label" ? L"Column:" : L"";
    });
    // The last step left column 1 current, so moving to column 0 makes the label due again, now
    // with the translated word.
    g->setCol(0);
    EXPECT_EQ(nameOf(object, 2001), L"Column:Id:2,0");
    // The callback is global to the library and would otherwise change the texts of later tests.
    setLibraryTranslateCallback(nullptr);
}

TEST_F(Accessibility, RowSelectNamesTheWholeRow)
{
    KS_common_grid* g = grid(3, 4, 1);
    g->setOptions(g->Options() | vcl::goRowSelect);
    object = new KS::GridAccessible(g);

    // Both children lie in row 2, so each gives the whole row, with a line break and dash before
    // every cell. The captions are empty here, so no column label is added.
    EXPECT_EQ(nameOf(object, 2002), L"\n- 2,0\n- 2,1\n- 2,2");
    EXPECT_EQ(nameOf(object, 2003), L"\n- 2,0\n- 2,1\n- 2,2");
    VARIANT role;
    EXPECT_EQ(object->get_accRole(child(2002), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_ROW);
    EXPECT_EQ(object->get_accRole(child(0), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TABLE);

    // The option is read at each request, so the same object goes back to cells without being
    // rebuilt.
    g->setOptions(g->Options() & ~vcl::goRowSelect);
    EXPECT_EQ(object->get_accRole(child(2002), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_CELL);
}

TEST_F(Accessibility, TheCurrentCellIsSelectedAndFocusedWithTheGrid)
{
    KS_common_grid* g = grid(4, 5, 1);
    g->setCol(2);
    g->setRow(3);
    object = new KS::GridAccessible(g);

    VARIANT selection;
    EXPECT_EQ(object->get_accSelection(&selection), S_OK);
    // Row 3, column 2 gives 3 * 1000 + 2 + 1 = 3003.
    EXPECT_EQ(selection.lVal, 3003);

    auto stateOf = [&](LONG number) {
        VARIANT state;
        EXPECT_EQ(object->get_accState(child(number), &state), S_OK);
        return state.lVal;
    };
    g->SetFocus();
    pumpMessages();
    ASSERT_TRUE(g->Focused());
    // The current cell differs from its neighbours by the bit 4 alone. 3002 shares its row and
    // 2003 its column, so matching just one of the two is not enough, and the bit goes away once
    // the grid loses the focus.
    EXPECT_EQ(stateOf(3003), 0x300004);
    EXPECT_EQ(stateOf(3002), 0x300000);
    EXPECT_EQ(stateOf(2003), 0x300000);

    SetFocus(nullptr);
    pumpMessages();
    EXPECT_EQ(stateOf(3003), 0x300000);
}

TEST_F(Accessibility, WithoutAStandardObjectTheWindowQuestionsAreAnsweredHere)
{
    // Must stand before the object is created, and lasts until the end of the test.
    StandardObjectSwap swap(&noStandardObject);
    KS_common_grid* g = grid(2, 2, 0);
    object = new KS::GridAccessible(g);
    ASSERT_FALSE(object->hasStandardObject());

    IDispatch* parent = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accParent(&parent), S_FALSE);
    EXPECT_EQ(parent, nullptr);
    BSTR shortcut = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(object->get_accKeyboardShortcut(child(0), &shortcut), S_FALSE);
    EXPECT_EQ(shortcut, nullptr);

    VARIANT state, focus;
    g->SetFocus();
    pumpMessages();
    EXPECT_EQ(object->get_accState(child(0), &state), S_OK);
    EXPECT_EQ(state.vt, VT_I4);
    // With no standard object to ask, the state is put together from the grid's own focus and
    // visibility.
    EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, 0);

    SetFocus(nullptr);
    pumpMessages();
    EXPECT_EQ(object->get_accState(child(0), &state), S_OK);
    EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE);
    // Without the focus the answer is S_FALSE with an empty VARIANT; a 0 in VT_I4 would still
    // claim that the grid has it.
    EXPECT_EQ(object->get_accFocus(&focus), S_FALSE);
    EXPECT_EQ(focus.vt, VT_EMPTY);

    g->Hide();
    EXPECT_EQ(object->get_accState(child(0), &state), S_OK);
    EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE);
}

TEST_F(Accessibility, TheFocusIsReportedOnTheObjectItself)
{
    StandardObjectSwap swap(&focusOnChildObject);
    KS_common_grid* g = grid(2, 2, 0);
    object = new KS::GridAccessible(g);
    ASSERT_TRUE(object->hasStandardObject());

    VARIANT focus;
    EXPECT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    // The standard object answered 5, but the grid reports 0, the object itself.
    EXPECT_EQ(focus.lVal, 0);

    // A new window brings a new standard object; none without a window.
    object->setWindow(nullptr);
    EXPECT_FALSE(object->hasStandardObject());
    // The swap is still in force, so the standard object made for this window comes from the
    // replacement maker too.
    object->setWindow(g->Handle());
    EXPECT_TRUE(object->hasStandardObject());
}

TEST_F(Accessibility, AnObjectOutlivingItsGridAnswersEFail)
{
    // The grid's own object, as a screen reader holds it, and the clones its
    // enumerator made; freeing the grid reaches every one of them.
    KS_common_grid* g = grid(3, 3, 0);
    IAccessible* received = nullptr;
    ASSERT_EQ(ObjectFromLresult(SendMessageW(g->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)),
                                IID_IAccessible, 0, reinterpret_cast<void**>(&received)),
              S_OK);
    // The grid keeps its own reference, so the object survives this release and can be fetched
    // from the grid.
    received->Release();
    KS::GridAccessible* made = g->accessibleObject();
    ASSERT_NE(made, nullptr);
    IEnumVARIANT* items = nullptr;
    ASSERT_EQ(made->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    VARIANT first;
    // A null fetched pointer is allowed when a single item is requested. This moves the position
    // on by one, which is why the clone of the clone later starts at child 2.
    ASSERT_EQ(items->Next(1, &first, nullptr), S_OK);
    IEnumVARIANT* copy = nullptr;
    ASSERT_EQ(items->Clone(&copy), S_OK);
    IEnumVARIANT* copyOfCopy = nullptr;
    ASSERT_EQ(copy->Clone(&copyOfCopy), S_OK);
    VARIANT second;
    ASSERT_EQ(copyOfCopy->Next(1, &second, nullptr), S_OK);
    EXPECT_EQ(second.lVal, 2) << "a clone works on the living grid";

    // From here on only the enumerator pointers keep the three objects alive.
    delete g;
    pumpMessages();

    struct Case {
        const char* what;
        IEnumVARIANT* items;
    } cases[] = {{"the grid's object", items}, {"its clone", copy}, {"a clone of the clone", copyOfCopy}};
    for (const Case& c : cases) {
        // Hides the fixture member of the same name, which stays null in this test. The reference
        // taken here is given back before the final count is checked.
        IAccessible* object = nullptr;
        ASSERT_EQ(c.items->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)), S_OK) << c.what;
        LONG count = 7;
        EXPECT_EQ(object->get_accChildCount(&count), E_FAIL) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        BSTR name = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->get_accName(child(1), &name), E_FAIL) << c.what;
        EXPECT_EQ(name, nullptr) << c.what;
        VARIANT v;
        EXPECT_EQ(object->get_accState(child(0), &v), E_FAIL) << c.what;
        EXPECT_EQ(object->get_accState(child(1), &v), E_FAIL) << c.what;
        EXPECT_EQ(object->get_accFocus(&v), E_FAIL) << c.what;
        EXPECT_EQ(object->get_accSelection(&v), E_FAIL) << c.what;
        EXPECT_EQ(v.vt, VT_EMPTY) << c.what;
        IDispatch* parent = nullptr;
        EXPECT_EQ(object->get_accParent(&parent), E_FAIL) << c.what;
        ULONG fetched = 5;
        EXPECT_EQ(c.items->Next(1, &v, &fetched), E_FAIL) << c.what;
        EXPECT_EQ(fetched, 0u) << c.what;
        EXPECT_EQ(c.items->Skip(1), E_FAIL) << c.what;
        IEnumVARIANT* another = reinterpret_cast<IEnumVARIANT*>(1);
        EXPECT_EQ(c.items->Clone(&another), E_FAIL) << c.what;
        EXPECT_EQ(another, nullptr) << c.what;
        object->Release();
        // A count of 0 shows that neither the grid nor another clone still holds a reference.
        EXPECT_EQ(c.items->Release(), 0u) << c.what << " is freed with its last reference";
    }
}

namespace {

class FakeMessageBox : public KS::MessageBoxSource {
public:
    explicit FakeMessageBox(HWND window) : m_window(window) {}
    HWND messageWindow() override { return m_window; }
    std::wstring messageText() override { return L"The file cannot be saved.\nIt may be in use."; }

private:
    HWND m_window;
};

std::vector<DWORD> g_events;
HWND g_eventWindow = nullptr;

void CALLBACK recordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    // The hook sees the whole process, so events of other windows, or of other parts of this
    // window, are left out of the record.
    if (window == g_eventWindow && object == OBJID_CLIENT && child == CHILDID_SELF)
        g_events.push_back(event);
}

} // namespace

TEST_F(Accessibility, TheMessageBoxIsOneElementNamedByItsWholeText)
{
    FakeMessageBox dialog(form->Handle());
    g_events.clear();
    g_eventWindow = form->Handle();
    // Installed before the object is built, because the constructor raises the events. The two
    // constants are also the ends of the watched range, so just focus and selection events arrive.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, &recordEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    auto* box = new MessageBoxAccessible(&dialog);
    // Out-of-context events are delivered through this thread's message loop, so without pumping
    // the list would still be empty.
    pumpMessages();
    ASSERT_NE(hook, nullptr);
    UnhookWinEvent(hook);
    EXPECT_EQ(g_events, (std::vector<DWORD>{EVENT_OBJECT_SELECTION, EVENT_OBJECT_FOCUS}));

    LONG count = 9;
    EXPECT_EQ(box->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(nameOf(box, 0), L"The file cannot be saved.\nIt may be in use.");
    BSTR name = nullptr;
    EXPECT_EQ(box->get_accName(child(1), &name), E_INVALIDARG);
    VARIANT v;
    EXPECT_EQ(box->get_accRole(child(0), &v), S_OK);
    EXPECT_EQ(v.lVal, ROLE_SYSTEM_WINDOW);
    EXPECT_EQ(box->get_accSelection(&v), S_OK);
    EXPECT_EQ(v.lVal, 0);

    VARIANT items[10];
    ULONG fetched = 7;
    // With no children the enumerator is at its end from the start.
    EXPECT_EQ(box->Next(10, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // A clone outlives the dialog no better than the object it came from.
    IEnumVARIANT* copy = nullptr;
    ASSERT_EQ(box->Clone(&copy), S_OK);
    IAccessible* copied = nullptr;
    ASSERT_EQ(copy->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&copied)), S_OK);
    EXPECT_EQ(nameOf(copied, 0), L"The file cannot be saved.\nIt may be in use.");
    // Detaching the original also cuts off its clone, which is a separate object with its own
    // count.
    box->detach();
    EXPECT_EQ(box->get_accName(child(0), &name), E_FAIL);
    EXPECT_EQ(copied->get_accName(child(0), &name), E_FAIL);
    EXPECT_EQ(box->Release(), 0u);
    // The clone has two references, one from Clone and one from QueryInterface, so only the second
    // release brings it to 0.
    copied->Release();
    EXPECT_EQ(copy->Release(), 0u);
}

TEST_F(Accessibility, TheObjectTravelsThroughTheMarshallingOfWmGetObject)
{
    KS_common_grid* g = grid(4, 3, 0);
    object = new KS::GridAccessible(g);

    const LRESULT handed = LresultFromObject(IID_IAccessible, 0, static_cast<IAccessible*>(object));
    // A positive result is a handle to the marshalled object; failures come back as negative error
    // codes.
    ASSERT_GT(handed, 0);
    IAccessible* received = nullptr;
    // ObjectFromLresult uses the handle up, so each one can be turned into an object only once.
    ASSERT_EQ(ObjectFromLresult(handed, IID_IAccessible, 0, reinterpret_cast<void**>(&received)), S_OK);
    ASSERT_NE(received, nullptr);
    LONG count = 0;
    EXPECT_EQ(received->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3004);
    EXPECT_EQ(nameOf(received, 2004), L"2,3");
    received->Release();
}

TEST_F(Accessibility, TheGridHandsOutItsObjectAndOutlivesNoneOfItsCallers)
{
    auto* g = add<KS_common_grid>(nullptr, RECT{0, 0, 200, 100});
    g->resetColCount(2);
    g->setRowCount(3);
    const HWND window = g->Handle();

    // A request for another part of the window gets 0 and must not create the object as a side
    // effect.
    EXPECT_EQ(SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
    EXPECT_EQ(g->accessibleObject(), nullptr) << "made on the first request for the client object";

    const LRESULT handed = SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    IAccessible* received = nullptr;
    ASSERT_EQ(ObjectFromLresult(handed, IID_IAccessible, 0, reinterpret_cast<void**>(&received)), S_OK);
    LONG count = 0;
    EXPECT_EQ(received->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3002);
    KS::GridAccessible* made = g->accessibleObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->window(), window);

    // A second request hands out the same object.
    IAccessible* again = nullptr;
    ASSERT_EQ(ObjectFromLresult(SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)),
                                IID_IAccessible, 0, reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(g->accessibleObject(), made);
    again->Release();

    // The object follows the grid's window.
    g->DestroyHandle();
    EXPECT_EQ(made->window(), nullptr);
    const HWND remade = g->Handle();
    EXPECT_EQ(made->window(), remade);

    delete g;
    pumpMessages();
    count = 9;
    // The caller's reference keeps the object valid after the grid is gone, and the count is
    // cleared from 9 to 0 despite the failure.
    EXPECT_EQ(received->get_accChildCount(&count), E_FAIL);
    EXPECT_EQ(count, 0);
    VARIANT focus;
    EXPECT_EQ(received->get_accFocus(&focus), E_FAIL);
    BSTR name = nullptr;
    EXPECT_EQ(received->get_accName(child(0), &name), E_FAIL);
    received->Release();
}
