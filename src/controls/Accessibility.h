// What screen readers learn about the library's grids and its message box.
// One COM object answers IAccessible and IEnumVARIANT from a handful of
// questions that each kind answers for itself; what concerns the window as
// a whole is left to the platform's standard object for that window.
//
// Owners: the control that creates an object holds its first reference. It
// calls setWindow() whenever its window is made or destroyed, and detach()
// from its destructor before releasing; the platform may keep references
// longer, and every later call then answers E_FAIL without touching the
// departed owner, in clones the enumerator made as well.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>

class KS_column_grid;

namespace KS {

class Accessible : public IAccessible, public IEnumVARIANT {
public:
    // Makes the platform's standard object of a window's client area; the
    // default is CreateStdAccessibleObject. Tests replace it.
    using StandardObjectMaker = HRESULT(WINAPI*)(HWND window, LONG objectId, REFIID iid, void** object);
    static StandardObjectMaker standardObjectMaker;

    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;

    // Releases the standard object of the old window and asks for the one of
    // the new window (none for null).
    void setWindow(HWND window);
    HWND window() const { return m_window; }
    bool hasStandardObject() const { return m_proxy != nullptr; }
    // The owner is gone: the window is forgotten and every later question,
    // to this object or to any clone of it, answers E_FAIL.
    void detach();
    bool detached() const { return m_owner->gone; }
    // The enumerator's position; copied into a clone.
    int enumPosition() const { return m_position; }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    // ---- IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

    // ---- IEnumVARIANT
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override;

protected:
    Accessible() = default;
    virtual ~Accessible();

    // A new object of the same kind for the same owner (one reference), or null.
    virtual Accessible* clone() = 0;
    // The highest child number.
    virtual int childCount() = 0;
    // A new name of the child (0 = the object itself).
    virtual BSTR childName(int child) = 0;
    virtual int childRole(int child) = 0;
    // The state bits of a child other than 0.
    virtual int childState(int child) = 0;
    virtual int selectedChild() = 0;

    // Whether a child number names something that exists; every number up
    // to childCount() unless a kind knows better.
    virtual bool isChild(int child);
    // The first existing child after `child`; 0 when there is none.
    virtual int childAfter(int child);
    // The object's own state and focus when there is no standard object.
    virtual int ownState();
    virtual bool ownFocus();
    // Drops the pointer to the owner; called once by detach().
    virtual void forgetOwner() {}

private:
    bool validChild(const VARIANT& child);
    // The answer for texts the objects do not give: none, for a valid child.
    HRESULT noTextFor(const VARIANT& child, BSTR* text);
    // The next existing child after the enumerator's position, moving the
    // position there; 0 when there is none (the position then passes the end).
    int nextChild();

    IAccessible* m_proxy = nullptr;
    int m_references = 1;
    int m_position = 0;
    HWND m_window = nullptr;
    // Shared with the clones made from this object (and theirs), so that the
    // owner's detach reaches every one of them.
    struct OwnerLink {
        bool gone = false;
    };
    std::shared_ptr<OwnerLink> m_owner = std::make_shared<OwnerLink>();
};

// A grid's cells as children, numbered row * 1000 + column + 1.
class GridAccessible : public Accessible {
public:
    // One reference, held by the caller; the grid's window (if made) is taken.
    explicit GridAccessible(KS_column_grid* grid);

    static int childOf(int col, int row) { return row * 1000 + col + 1; }
    KS_column_grid* grid() const { return m_grid; }

protected:
    Accessible* clone() override;
    int childCount() override;
    BSTR childName(int child) override;
    int childRole(int child) override;
    int childState(int child) override;
    int selectedChild() override;
    bool isChild(int child) override;
    int childAfter(int child) override;
    int ownState() override;
    bool ownFocus() override;
    void forgetOwner() override { m_grid = nullptr; }

private:
    std::wstring cellName(int col, int row);
    bool rowSelect() const;

    KS_column_grid* m_grid;
    int m_lastColumn = 0;
};

// A grid's own reference to its object. The grid keeps one as a member and
// tells it when its window is made and destroyed; WM_GETOBJECT for the client
// object is answered with answer(). Its destruction detaches the object, so
// references the platform still holds answer E_FAIL from then on.
class GridAccessibleHolder {
public:
    explicit GridAccessibleHolder(KS_column_grid* grid) : m_grid(grid) {}
    ~GridAccessibleHolder();
    GridAccessibleHolder(const GridAccessibleHolder&) = delete;
    GridAccessibleHolder& operator=(const GridAccessibleHolder&) = delete;

    // The object for the request (made on the first), marshalled for it.
    LRESULT answer(WPARAM wParam);
    void windowCreated(HWND window);
    void windowDestroyed();
    // Null before the first request.
    GridAccessible* object() const { return m_object; }

private:
    KS_column_grid* m_grid;
    GridAccessible* m_object = nullptr;
};

// What the library's message box shows a screen reader.
class MessageBoxSource {
public:
    virtual HWND messageWindow() = 0;
    // The whole message, all lines.
    virtual std::wstring messageText() = 0;

protected:
    ~MessageBoxSource() = default;
};

} // namespace KS

// The message box as one element named by its whole text.
class MessageBoxAccessible : public KS::Accessible {
public:
    // One reference, held by the caller; announces selection and focus of
    // the dialog's client object.
    explicit MessageBoxAccessible(KS::MessageBoxSource* dialog);

protected:
    KS::Accessible* clone() override;
    int childCount() override { return 0; }
    BSTR childName(int child) override;
    int childRole(int child) override;
    int childState(int child) override;
    int selectedChild() override { return 0; }
    int ownState() override;
    void forgetOwner() override { m_dialog = nullptr; }

private:
    KS::MessageBoxSource* m_dialog;
};
