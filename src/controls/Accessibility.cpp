/*
 * Answers the questions of screen readers about a grid and a message box. Calls from the platform
 * arrive in Accessible, which clears the results, checks that the control still exists and that
 * the child number is valid, and then asks the virtual methods of GridAccessible or
 * MessageBoxAccessible. Questions about the parent, the shortcut, the focus and the object's own
 * state go to the system's standard object for the window when there is one. Reference counts
 * decide the lifetime, so an object can outlive its control; it must therefore be detached before
 * the control goes.
 */
#include "controls/Accessibility.h"

#include "base/Ks_localization.h"
#include "controls/Ks_column_grid.h"
#include "platform/Text_helpers.h"

#include <cstddef>
#include <type_traits>

// The 32-bit build hands these objects to 32-bit screen readers: the
// platform's declarations must give the layout and calling convention that
// the platform itself uses.
#if defined(__i386__)
static_assert(sizeof(VARIANT) == 16, "VARIANT is 16 bytes");
static_assert(offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8, "VARIANT keeps its value at 8");
static_assert(sizeof(IAccessible) == sizeof(void*) && sizeof(IEnumVARIANT) == sizeof(void*),
              "an interface is one table pointer");
static_assert(std::is_same_v<decltype(&IAccessible::get_accName),
                             HRESULT(__attribute__((stdcall)) IAccessible::*)(VARIANT, BSTR*)>,
              "interface methods are stdcall");
static_assert(std::is_same_v<decltype(&IEnumVARIANT::Next),
                             HRESULT(__attribute__((stdcall)) IEnumVARIANT::*)(ULONG, VARIANT*, ULONG*)>,
              "interface methods are stdcall");
static_assert(std::is_same_v<decltype(&IUnknown::AddRef), ULONG(__attribute__((stdcall)) IUnknown::*)()>,
              "interface methods are stdcall");
#endif

namespace KS {

namespace {

// Child number 0 names the object itself in the platform's protocol; as no real child has it, the
// enumeration also uses it for "no more".
constexpr int kNoChild = 0;

// Every call from the platform ends here: nothing escapes into it.
template <class Work>
HRESULT guarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (...) {
        return E_FAIL;
    }
}

void setI4(VARIANT* v, LONG value)
{
    v->vt = VT_I4;
    v->lVal = value;
}

void setEmpty(VARIANT* v)
{
    // Only the type is set and no old value is freed: an out parameter may hold anything on entry.
    if (v)
        v->vt = VT_EMPTY;
}

template <class T>
void clearOut(T** out)
{
    if (out)
        *out = nullptr;
}

BSTR makeBstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// The grid's Id as a name.
std::wstring gridIdText(KS_column_grid& grid) { return ansiToWide(grid.Id); }

} // namespace

Accessible::StandardObjectMaker Accessible::standardObjectMaker = &CreateStdAccessibleObject;

Accessible::~Accessible()
{
    if (m_proxy)
        m_proxy->Release();
}

void Accessible::setWindow(HWND window)
{
    // The member is cleared before Release, so that a call coming back in from there finds no
    // proxy rather than a dying one.
    if (m_proxy) {
        IAccessible* old = m_proxy;
        m_proxy = nullptr;
        old->Release();
    }
    m_window = detached() ? nullptr : window;
    if (!m_window || !standardObjectMaker)
        return;
    void* object = nullptr;
    // The created object brings a reference with it, which this object owns until the next
    // setWindow or its destructor.
    if (SUCCEEDED(standardObjectMaker(m_window, OBJID_CLIENT, IID_IAccessible, &object)) && object)
        m_proxy = static_cast<IAccessible*>(object);
}

// Cuts the tie to the control while others may still hold references. The proxy is dropped first,
// then the owner record is marked, which clones share; a second call does nothing.
void Accessible::detach()
{
    if (detached())
        return;
    setWindow(nullptr);
    m_owner->gone = true;
    forgetOwner();
}

bool Accessible::isChild(int child) { return child >= 0 && child <= childCount(); }

int Accessible::ownState()
{
    int state = STATE_SYSTEM_FOCUSABLE;
    if (ownFocus())
        state |= STATE_SYSTEM_FOCUSED;
    if (!m_window || !IsWindowVisible(m_window))
        state |= STATE_SYSTEM_INVISIBLE;
    return state;
}

bool Accessible::ownFocus()
{
    const HWND focus = GetFocus();
    return m_window && focus && (focus == m_window || IsChild(m_window, focus));
}

bool Accessible::validChild(const VARIANT& child) { return child.vt == VT_I4 && isChild(child.lVal); }

// ---- IUnknown

HRESULT Accessible::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown must give the same pointer whichever interface is asked, so it goes through
    // IAccessible. The casts matter: the two base interfaces lie at different addresses in the
    // object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
        *object = static_cast<IAccessible*>(this);
    else if (iid == IID_IEnumVARIANT)
        *object = static_cast<IEnumVARIANT*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ++m_references;
    return S_OK;
}

ULONG Accessible::AddRef() { return static_cast<ULONG>(++m_references); }

ULONG Accessible::Release()
{
    if (--m_references > 0)
        return static_cast<ULONG>(m_references);
    delete this;
    return 0;
}

// ---- IDispatch

HRESULT Accessible::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT Accessible::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    clearOut(info);
    return E_NOTIMPL;
}

HRESULT Accessible::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (count > 0) {
        if (names)
            names[0] = nullptr;
        if (ids)
            ids[0] = 0;
    }
    return E_NOTIMPL;
}

HRESULT Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*)
{
    if (result)
        VariantInit(result);
    return E_NOTIMPL;
}

// ---- IAccessible

HRESULT Accessible::get_accParent(IDispatch** parent)
{
    // The order recurs in the methods below: clear the results, so that a failing call leaves
    // nothing to free, then answer E_FAIL once detached, then test the pointer.
    clearOut(parent);
    if (detached())
        return E_FAIL;
    if (!parent)
        return E_POINTER;
    if (!m_proxy)
        return S_FALSE;
    return m_proxy->get_accParent(parent);
}

HRESULT Accessible::get_accChildCount(LONG* count)
{
    if (count)
        *count = 0;
    if (detached())
        return E_FAIL;
    if (!count)
        return E_POINTER;
    return guarded([&] {
        *count = childCount();
        return S_OK;
    });
}

HRESULT Accessible::get_accChild(VARIANT child, IDispatch** object)
{
    clearOut(object);
    if (detached())
        return E_FAIL;
    // S_FALSE tells the caller that the child has no object of its own and is asked through this
    // one by its number.
    return guarded([&] { return validChild(child) ? S_FALSE : E_INVALIDARG; });
}

HRESULT Accessible::get_accName(VARIANT child, BSTR* name)
{
    clearOut(name);
    if (detached())
        return E_FAIL;
    if (!name)
        return E_POINTER;
    return guarded([&] {
        if (!validChild(child))
            return E_INVALIDARG;
        *name = childName(child.lVal);
        return S_OK;
    });
}

// Value and description share this answer: a valid child has no such text, another number is an
// invalid argument.
HRESULT Accessible::noTextFor(const VARIANT& child, BSTR* text)
{
    clearOut(text);
    if (detached())
        return E_FAIL;
    return guarded([&] { return validChild(child) ? E_NOTIMPL : E_INVALIDARG; });
}

HRESULT Accessible::get_accValue(VARIANT child, BSTR* value) { return noTextFor(child, value); }

HRESULT Accessible::get_accDescription(VARIANT child, BSTR* description) { return noTextFor(child, description); }

HRESULT Accessible::get_accRole(VARIANT child, VARIANT* role)
{
    setEmpty(role);
    if (detached())
        return E_FAIL;
    if (!role)
        return E_POINTER;
    return guarded([&] {
        if (!validChild(child))
            return E_INVALIDARG;
        setI4(role, childRole(child.lVal));
        return S_OK;
    });
}

HRESULT Accessible::get_accState(VARIANT child, VARIANT* state)
{
    setEmpty(state);
    if (detached())
        return E_FAIL;
    if (!state)
        return E_POINTER;
    return guarded([&] {
        if (!validChild(child))
            return E_INVALIDARG;
        // The object's own state comes from the standard object when there is one; ownState stands
        // in without it. Children are answered here, because their numbers are defined by this
        // class and not by the system.
        if (child.lVal == kNoChild) {
            if (m_proxy)
                return m_proxy->get_accState(child, state);
            setI4(state, ownState());
            return S_OK;
        }
        setI4(state, childState(child.lVal));
        return S_OK;
    });
}

HRESULT Accessible::get_accHelp(VARIANT, BSTR* help)
{
    clearOut(help);
    return detached() ? E_FAIL : S_FALSE;
}

HRESULT Accessible::get_accHelpTopic(BSTR* helpFile, VARIANT, LONG*)
{
    clearOut(helpFile);
    return detached() ? E_FAIL : S_FALSE;
}

HRESULT Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut)
{
    clearOut(shortcut);
    if (detached())
        return E_FAIL;
    if (!shortcut)
        return E_POINTER;
    if (!m_proxy)
        return S_FALSE;
    return m_proxy->get_accKeyboardShortcut(child, shortcut);
}

HRESULT Accessible::get_accFocus(VARIANT* child)
{
    setEmpty(child);
    if (detached())
        return E_FAIL;
    if (!child)
        return E_POINTER;
    return guarded([&] {
        if (!m_proxy) {
            if (!ownFocus())
                return S_FALSE;
            setI4(child, kNoChild);
            return S_OK;
        }
        const HRESULT answer = m_proxy->get_accFocus(child);
        if (SUCCEEDED(answer) && child->vt == VT_I4)
            child->lVal = kNoChild; // the focus is reported on the object itself
        return answer;
    });
}

HRESULT Accessible::get_accSelection(VARIANT* children)
{
    setEmpty(children);
    if (detached())
        return E_FAIL;
    if (!children)
        return E_POINTER;
    return guarded([&] {
        setI4(children, selectedChild());
        return S_OK;
    });
}

HRESULT Accessible::get_accDefaultAction(VARIANT, BSTR* action)
{
    clearOut(action);
    return detached() ? E_FAIL : S_FALSE;
}

HRESULT Accessible::accSelect(LONG, VARIANT) { return detached() ? E_FAIL : E_NOTIMPL; }

HRESULT Accessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT)
{
    for (LONG* out : {left, top, width, height})
        if (out)
            *out = 0;
    return detached() ? E_FAIL : E_NOTIMPL;
}

HRESULT Accessible::accNavigate(LONG, VARIANT, VARIANT* end)
{
    setEmpty(end);
    return detached() ? E_FAIL : E_NOTIMPL;
}

HRESULT Accessible::accHitTest(LONG, LONG, VARIANT* child)
{
    setEmpty(child);
    return detached() ? E_FAIL : E_NOTIMPL;
}

HRESULT Accessible::accDoDefaultAction(VARIANT) { return detached() ? E_FAIL : DISP_E_MEMBERNOTFOUND; }

HRESULT Accessible::put_accName(VARIANT, BSTR) { return detached() ? E_FAIL : E_NOTIMPL; }

HRESULT Accessible::put_accValue(VARIANT, BSTR) { return detached() ? E_FAIL : DISP_E_MEMBERNOTFOUND; }

// ---- IEnumVARIANT

int Accessible::childAfter(int child)
{
    // Tries the numbers one by one, as isChild may reject some in between. GridAccessible replaces
    // this with a calculation.
    const int last = childCount();
    for (int next = child + 1; next <= last; ++next)
        if (isChild(next))
            return next;
    return kNoChild;
}

int Accessible::nextChild()
{
    const int next = childAfter(m_position);
    // At the end the position goes past the last number, so that further calls keep answering
    // kNoChild until Reset; 0 would start over.
    m_position = next != kNoChild ? next : childCount() + 1;
    return next;
}

HRESULT Accessible::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (detached())
        return E_FAIL;
    if (!items)
        return E_INVALIDARG;
    return guarded([&] {
        ULONG filled = 0;
        // With three children left and a `count` of five, three items are filled and the answer is
        // S_FALSE. Each step moves m_position, so the next call goes on from there.
        while (filled < count) {
            const int child = nextChild();
            if (child == kNoChild)
                break;
            setI4(&items[filled++], child);
        }
        if (fetched)
            *fetched = filled;
        return filled < count ? S_FALSE : S_OK;
    });
}

HRESULT Accessible::Skip(ULONG count)
{
    if (detached())
        return E_FAIL;
    return guarded([&] {
        for (ULONG i = 0; i < count; ++i)
            if (nextChild() == kNoChild)
                return S_FALSE;
        // Only looks ahead; m_position does not move.
        return childAfter(m_position) == kNoChild ? S_FALSE : S_OK;
    });
}

HRESULT Accessible::Reset()
{
    if (detached())
        return E_FAIL;
    m_position = 0;
    return S_OK;
}

HRESULT Accessible::Clone(IEnumVARIANT** copy)
{
    clearOut(copy);
    if (detached())
        return E_FAIL;
    if (!copy)
        return E_POINTER;
    return guarded([&] {
        Accessible* twin = clone();
        if (!twin)
            return E_OUTOFMEMORY;
        // The twin goes on from the same child, and through the shared owner record it learns when
        // the original is detached.
        twin->m_position = m_position;
        twin->m_owner = m_owner;
        *copy = static_cast<IEnumVARIANT*>(twin);
        return S_OK;
    });
}

// ---- GridAccessible

GridAccessible::GridAccessible(KS_column_grid* grid) : m_grid(grid)
{
    // Asking a VCL control for Handle creates its window, so HandleAllocated is tested first; a
    // window made later arrives through GridAccessibleHolder::windowCreated.
    setWindow(grid && grid->HandleAllocated() ? grid->Handle() : nullptr);
}

Accessible* GridAccessible::clone() { return m_grid ? new GridAccessible(m_grid) : nullptr; }

// An upper bound for the child numbers, not a count of cells: three columns and two rows give
// 2003, while the last cell has number 1003.
int GridAccessible::childCount() { return m_grid->ColCount() + m_grid->RowCount() * 1000; }

bool GridAccessible::isChild(int child)
{
    if (child == kNoChild)
        return true;
    if (child < 0)
        return false;
    // A number is row * 1000 + column + 1, with rows and columns counted from 0: 1003 is row 1,
    // column 2. With three columns, 4 would be column 3 and is refused.
    const int row = (child - 1) / 1000;
    const int col = (child - 1) % 1000;
    return row < m_grid->RowCount() && col < m_grid->ColCount();
}

int GridAccessible::childAfter(int child)
{
    if (child < 0)
        child = 0;
    // Because the numbers start at 1, dividing `child` itself gives the following column. With
    // three columns, 2 leads to column 2, number 3; 3 leads to column 3, past the end, and so to
    // row 1, column 0, number 1001.
    int row = child / 1000;
    int col = child % 1000; // the column after the one `child` names
    if (col >= m_grid->ColCount() || col >= 1000) {
        ++row;
        col = 0;
    }
    if (m_grid->ColCount() <= 0 || row >= m_grid->RowCount())
        return kNoChild;
    return childOf(col, row);
}

bool GridAccessible::rowSelect() const { return (m_grid->Options() & vcl::goRowSelect) != 0; }

BSTR GridAccessible::childName(int child)
{
    if (child == kNoChild)
        return makeBstr(gridIdText(*m_grid));
    const int row = (child - 1) / 1000;
    // With whole-row selection the numbers of one row share the same text, each cell on a line of
    // its own.
    if (rowSelect()) {
        std::wstring name;
        for (int col = 0; col < m_grid->ColCount(); ++col)
            name += L"\n- " + m_grid->GetCellText(col, row);
        return makeBstr(name);
    }
    return makeBstr(cellName((child - 1) % 1000, row));
}

// The column's label goes before the first cell read after a move to
// another column.
std::wstring GridAccessible::cellName(int col, int row)
{
    std::wstring text = m_grid->GetCellText(col, row);
    const int current = m_grid->Col();
    if (current == m_lastColumn)
        return text;
    // Reading changes state: the column is remembered even when it has no label, so a second read
    // without a move to another column gives the cell's text alone.
    m_lastColumn = current;
    // Row 0 is taken for labels only when the grid has fixed rows.
    const std::wstring label = m_grid->FixedRows() > 0 ? trimmedText(m_grid->GetCellText(current, 0)) : std::wstring();
    if (label.empty())
        return text;
    return getLibraryText(87) + label + L":" + text;
}

int GridAccessible::childRole(int child)
{
    if (child == kNoChild)
        return ROLE_SYSTEM_TABLE;
    return rowSelect() ? ROLE_SYSTEM_ROW : ROLE_SYSTEM_CELL;
}

int GridAccessible::childState(int child)
{
    const int selectable = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    // Only the current cell can have the focus, and only while the grid itself has it.
    if (child == selectedChild() && m_grid->Focused())
        return selectable | STATE_SYSTEM_FOCUSED;
    return selectable;
}

int GridAccessible::selectedChild() { return childOf(m_grid->Col(), m_grid->Row()); }

int GridAccessible::ownState()
{
    int state = STATE_SYSTEM_FOCUSABLE;
    if (m_grid->Focused())
        state |= STATE_SYSTEM_FOCUSED;
    if (!m_grid->Showing())
        state |= STATE_SYSTEM_INVISIBLE;
    return state;
}

bool GridAccessible::ownFocus() { return m_grid->Focused(); }

// ---- GridAccessibleHolder

GridAccessibleHolder::~GridAccessibleHolder()
{
    if (!m_object)
        return;
    // A screen reader may keep its reference past this point. detach must come before Release, so
    // that a surviving object answers E_FAIL instead of reaching for the grid.
    m_object->detach();
    m_object->Release();
}

LRESULT GridAccessibleHolder::answer(WPARAM wParam)
{
    // Made at the first request and then kept, so later requests get the same object with its
    // m_lastColumn.
    if (!m_object)
        m_object = new GridAccessible(m_grid);
    // LresultFromObject takes the reference the caller needs; the holder keeps its own.
    return LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(m_object));
}

void GridAccessibleHolder::windowCreated(HWND window)
{
    // A recreated window keeps the object; only the standard object behind it is replaced.
    if (m_object)
        m_object->setWindow(window);
}

void GridAccessibleHolder::windowDestroyed()
{
    if (m_object)
        m_object->setWindow(nullptr);
}

} // namespace KS

// ---- MessageBoxAccessible

MessageBoxAccessible::MessageBoxAccessible(KS::MessageBoxSource* dialog) : m_dialog(dialog)
{
    const HWND window = dialog ? dialog->messageWindow() : nullptr;
    setWindow(window);
    if (window) {
        // The events name the window's client object as a whole, so they are sent only when there
        // is a window.
        NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, CHILDID_SELF);
    }
}

KS::Accessible* MessageBoxAccessible::clone() { return m_dialog ? new MessageBoxAccessible(m_dialog) : nullptr; }

BSTR MessageBoxAccessible::childName(int)
{
    // The number is ignored: a child and the box itself both give the whole message.
    const std::wstring text = m_dialog->messageText();
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

int MessageBoxAccessible::childRole(int) { return ROLE_SYSTEM_WINDOW; }

int MessageBoxAccessible::childState(int) { return STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED; }

int MessageBoxAccessible::ownState() { return STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED; }
