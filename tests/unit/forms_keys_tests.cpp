// The key path of focused controls and modal forms, on real windows.
#include "Control_fixture.h"
#include "Modal_steps.h"
#include "Poisoned_heap.h"
#include "Scripted_ui.h"

#include "platform/vcl/Edit.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Work_area.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace vcl;
using testing_controls::ControlTest;
using testing_controls::HeldKeys;
using testing_controls::pressKey;
using testing_controls::pumpMessages;
using testing_controls::runInLoop;

namespace {

TWinControl* focused(TForm& form) { return form.ActiveControl(); }

} // namespace

class KeyPathTest : public ControlTest {};

TEST_F(KeyPathTest, TabWalksNestedContainersAndWraps)
{
    auto* first = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    auto* panel = add<TWinControl>(nullptr, {10, 40, 300, 120});
    auto* inner = add<TCustomEdit>(panel, {5, 5, 100, 21});
    auto* nested = add<TWinControl>(panel, {5, 40, 200, 60});
    auto* deep = add<TCustomEdit>(nested, {5, 5, 100, 21});
    auto* skipped = add<TCustomEdit>(nested, {5, 30, 100, 21});
    skipped->TabStop = false;
    auto* hidden = add<TCustomEdit>(nullptr, {10, 170, 100, 21});
    hidden->Hide();
    auto* last = add<TButton>(nullptr, {10, 200, 75, 25});
    form->Handle();
    ASSERT_TRUE(first->SetFocus());

    // The walk goes into containers in creation order: inner, then deep inside the nested one. The
    // edit without TabStop and the hidden one are passed over, so last follows deep, and the next
    // Tab wraps to first. The fifth step leaves the focus on inner, where the walk back starts.
    const std::vector<TWinControl*> forward{inner, deep, last, first, inner};
    for (TWinControl* expected : forward) {
        pressKey(focused(*form), VK_TAB);
        EXPECT_EQ(focused(*form), expected);
    }
    // Shift stays held to the end of the test. From inner the way back is first, then a wrap to
    // last, then into the nested container to deep.
    HeldKeys shift{VK_SHIFT};
    const std::vector<TWinControl*> back{first, last, deep};
    for (TWinControl* expected : back) {
        pressKey(focused(*form), VK_TAB);
        EXPECT_EQ(focused(*form), expected);
    }
}

TEST_F(KeyPathTest, EnterClicksDefaultEscClicksCancelFocusedButtonTakesEnter)
{
    auto* edit = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    auto* ok = add<TButton>(nullptr, {10, 50, 75, 25});
    auto* cancel = add<TButton>(nullptr, {100, 50, 75, 25});
    auto* other = add<TButton>(nullptr, {200, 50, 75, 25});
    ok->Default = true;
    cancel->Cancel = true;
    std::vector<std::wstring> clicks;
    ok->OnClick = [&](TComponent*) { clicks.push_back(L"ok"); };
    cancel->OnClick = [&](TComponent*) { clicks.push_back(L"cancel"); };
    other->OnClick = [&](TComponent*) { clicks.push_back(L"other"); };
    std::vector<WORD> editKeys;
    edit->OnKeyDown = [&](TComponent*, WORD& key, TShiftState) { editKeys.push_back(key); };
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());

    pressKey(edit, VK_RETURN);
    pressKey(edit, VK_ESCAPE);
    // The default button is still ok here, yet Enter must go to the button that has the focus, so
    // the third click is other and not a second ok.
    other->SetFocus();
    pressKey(other, VK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::wstring>{L"ok", L"cancel", L"other"}));
    EXPECT_TRUE(editKeys.empty()); // taken as dialog keys

    ok->Default = false;
    cancel->Cancel = false;
    edit->SetFocus();
    pressKey(edit, VK_RETURN);
    EXPECT_EQ(editKeys, std::vector<WORD>{VK_RETURN}); // nobody took it: the edit's own
}

TEST_F(KeyPathTest, ArrowsStepBetweenSiblingRadioButtons)
{
    auto* group = add<TWinControl>(nullptr, {10, 10, 200, 100});
    auto* a = add<TRadioButton>(group, {5, 5, 100, 17});
    auto* b = add<TRadioButton>(group, {5, 25, 100, 17});
    auto* c = add<TRadioButton>(group, {5, 45, 100, 17});
    // Checked like a, but with the form as its parent instead of the group. It shows that stepping
    // through the group neither reaches nor unchecks a button elsewhere.
    auto* outside = add<TRadioButton>(nullptr, {10, 150, 100, 17});
    a->setChecked(true);
    outside->setChecked(true);
    form->Handle();
    ASSERT_TRUE(a->SetFocus());

    pressKey(a, VK_DOWN);
    EXPECT_EQ(focused(*form), b);
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    // Asks the window itself, since the Checked property and the system control's own state could
    // drift apart.
    EXPECT_EQ(SendMessageW(b->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    pressKey(b, VK_UP);
    pressKey(a, VK_UP); // wraps
    EXPECT_EQ(focused(*form), c);
    EXPECT_TRUE(c->Checked());
    EXPECT_TRUE(outside->Checked()); // another group
}

TEST_F(KeyPathTest, KeyPreviewComesFirstAndZeroStops)
{
    auto* edit = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    std::vector<std::wstring> order;
    form->OnKeyDown = [&](TComponent*, WORD& key, TShiftState) {
        order.push_back(L"form");
        // A key set to zero by the form goes no further. With KeyPreview on, A records form and
        // edit while X records form alone, which gives the three entries expected below.
        if (key == 'X')
            key = 0;
    };
    form->OnKeyPress = [&](TComponent*, wchar_t& key) {
        if (key == L'q')
            key = 0;
    };
    edit->OnKeyDown = [&](TComponent*, WORD&, TShiftState) { order.push_back(L"edit"); };
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());

    pressKey(edit, 'A');
    EXPECT_EQ(order, std::vector<std::wstring>{L"edit"}); // no preview
    form->KeyPreview = true;
    order.clear();
    pressKey(edit, 'A');
    pressKey(edit, 'X');
    EXPECT_EQ(order, (std::vector<std::wstring>{L"form", L"edit", L"form"}));
    edit->setText(L"");
    // Characters are posted directly, so this part tests OnKeyPress apart from key down. The form
    // zeroes q, which never reaches the edit, while w arrives as typed. The text is cleared first
    // so that earlier keys cannot count.
    PostMessageW(edit->Handle(), WM_CHAR, L'q', 1);
    PostMessageW(edit->Handle(), WM_CHAR, L'w', 1);
    pumpMessages();
    EXPECT_EQ(edit->Text(), L"w");
}

TEST_F(KeyPathTest, MenuShortCutRunsBeforeTheControl)
{
    auto* edit = add<TCustomEdit>(nullptr, {10, 10, 100, 21});
    TPopupMenu menu(form.get());
    auto* item = new TMenuItem(form.get());
    item->ShortCut = 0x4000 | 'K'; // Ctrl+K
    int runs = 0;
    item->OnClick = [&](TComponent*) { ++runs; };
    menu.Items()->Add(item);
    form->setPopupMenu(&menu);
    int editKeys = 0;
    edit->OnKeyDown = [&](TComponent*, WORD&, TShiftState) { ++editKeys; };
    form->Handle();
    ASSERT_TRUE(edit->SetFocus());
    {
        // Ctrl is held only within this block, so the K after it is a plain one. One run and one
        // edit key together show that Ctrl+K went to the menu without reaching the edit, and that
        // plain K did the reverse.
        HeldKeys ctrl{VK_CONTROL};
        pressKey(edit, 'K');
    }
    pressKey(edit, 'K');
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(editKeys, 1);
}

// ---- Modal forms

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<TForm>();
        host->Position = poDesigned;
        host->setBounds(50, 50, 500, 400);
        host->Show();
        // Makes the host the application's main window, which the tests then expect to own the
        // window of a dialog created without an owner.
        Application.Handle = host->Handle();
        pumpMessages();
    }
    void TearDown() override
    {
        // The application must let go of the host's window before the host is freed. Steps still
        // waiting are stopped as well, because they refer to locals of a test that has ended.
        Application.Handle = nullptr;
        testing_controls::stopSteps();
        host.reset();
        pumpMessages();
    }

    // A form of its own beside the host, shown.
    static TForm* shownForm()
    {
        // The caller has to free the form; the tests do so through vcl::destroy, either as the way
        // of ending the case or in its cleanup.
        auto* form = new TForm();
        form->Position = poDesigned;
        form->setBounds(80, 80, 400, 300);
        form->Show();
        pumpMessages();
        return form;
    }

    // A dialog with OK and Cancel buttons, owned by nothing: the host's window
    // owns it.
    std::unique_ptr<TForm> dialog(TComponent* owner = nullptr)
    {
        // A test whose form frees itself, or is freed by its owner, must release() the returned
        // pointer, or the form would be deleted twice.
        auto form = std::make_unique<TForm>(owner);
        form->BorderStyle = bsDialog;
        form->Position = poOwnerFormCenter;
        form->setBounds(0, 0, 240, 120);
        ok = new TButton(form.get());
        ok->setParent(form.get());
        ok->setBounds(10, 50, 75, 25);
        ok->ModalResult = mrOk;
        ok->Default = true;
        cancel = new TButton(form.get());
        cancel->setParent(form.get());
        cancel->setBounds(100, 50, 75, 25);
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        return form;
    }

    std::unique_ptr<TForm> host;
    // Buttons of the dialog made last: each call of dialog() overwrites both pointers, so a test
    // with two dialogs copies them in between. The buttons belong to their form and are gone once
    // it is freed.
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
};

TEST_F(ModalTest, ResultsFromButtonsAndTheCloseBoxHostDisabledMeanwhile)
{
    auto form = dialog();
    bool hostEnabledInside = true;
    bool dialogOwnedByHost = false;
    bool notChild = false;
    // ShowModal does not return until the form closes, so whatever must happen meanwhile is queued
    // beforehand and run from inside the modal loop. The flags are collected there and checked
    // after the loop has ended, when the host is enabled again.
    runInLoop({[&] {
        hostEnabledInside = IsWindowEnabled(host->Handle()) != FALSE;
        dialogOwnedByHost = GetWindow(form->Handle(), GW_OWNER) == host->Handle();
        notChild = (GetWindowLongW(form->Handle(), GWL_STYLE) & WS_CHILD) == 0;
        SendMessageW(ok->Handle(), BM_CLICK, 0, 0);
    }});
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(hostEnabledInside);
    EXPECT_TRUE(dialogOwnedByHost);
    EXPECT_TRUE(notChild);
    EXPECT_TRUE(IsWindowEnabled(host->Handle()));
    EXPECT_FALSE(IsWindowVisible(form->Handle()));

    // The same form is shown again, which also checks that the mrOk of the previous round does not
    // end the new loop or leak into its result.
    runInLoop({[&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); }});
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // Esc must arrive at a control of the dialog; ok stands in when the form reports no active
    // control. The key then clicks cancel, whose ModalResult is mrCancel.
    runInLoop({[&] { pressKey(form->ActiveControl() ? form->ActiveControl() : ok, VK_ESCAPE); }});
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindowEnabled(host->Handle()));
}

TEST_F(ModalTest, CloseQueryFalseKeepsItOpenAndOnCloseSeesEachClose)
{
    auto form = dialog();
    int asked = 0;
    // The first question gets 1 > 1, false, and the form stays; the second gets 2 > 1, true. So
    // asked ends at 2 while closed ends at 1, as a refused close must not reach OnClose.
    form->OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = ++asked > 1; };
    int closed = 0;
    form->OnClose = [&](TComponent*, TCloseAction& action) {
        ++closed;
        EXPECT_EQ(action, caHide);
    };
    bool stillShown = false;
    // Two steps, so that the loop can handle the posted close, and have it refused, before the
    // second step looks at the window. OK then ends the loop through the second question.
    runInLoop({[&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); },
               [&] {
                   stillShown = IsWindowVisible(form->Handle()) != FALSE;
                   SendMessageW(ok->Handle(), BM_CLICK, 0, 0);
               }});
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closed, 1);
}

TEST_F(ModalTest, NestedModalFormsRestoreTheirOwners)
{
    auto outer = dialog();
    // Taken before the second dialog() call, which points ok at the inner form's button.
    TButton* outerOk = ok;
    auto inner = dialog();
    TButton* innerOk = ok;
    bool outerDisabledInside = false;
    bool hostDisabledInside = false;
    TModalResult innerResult = mrNone;
    bool outerEnabledAfterInner = false;
    runInLoop({[&] {
        // Queued from within the outer form's step, so it runs in the inner form's loop. The inner
        // ShowModal returns inside this same step, and only then is the outer form looked at and
        // closed; at that moment it must already be enabled.
        runInLoop({[&] {
            outerDisabledInside = !IsWindowEnabled(outer->Handle());
            hostDisabledInside = !IsWindowEnabled(host->Handle());
            SendMessageW(innerOk->Handle(), BM_CLICK, 0, 0);
        }});
        innerResult = inner->ShowModal();
        outerEnabledAfterInner = IsWindowEnabled(outer->Handle()) != FALSE;
        SendMessageW(outerOk->Handle(), BM_CLICK, 0, 0);
    }});
    EXPECT_EQ(outer->ShowModal(), mrOk);
    EXPECT_EQ(innerResult, mrOk);
    EXPECT_TRUE(outerDisabledInside);
    EXPECT_TRUE(hostDisabledInside);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(IsWindowEnabled(host->Handle()));
}

TEST_F(ModalTest, GoesThroughTheUiServiceAndCentresOnItsOwner)
{
    // Takes the place of the modal loop: the form is not run at all, and the result set here has
    // to come back through ShowModal. A count of one shows that the call went through the service.
    struct Answering : ScriptedUi {
        int modal = 0;
        int showModal(TForm& form) override
        {
            ++modal;
            form.ModalResult = mrYes;
            return form.ModalResult;
        }
    } ui;
    auto form = dialog();
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_EQ(ui.modal, 1);

    form->Show();
    RECT h{};
    RECT d{};
    GetWindowRect(host->Handle(), &h);
    GetWindowRect(form->Handle(), &d);
    // The host's centre is (300, 250), so the 240 by 120 dialog should start near (180, 190). The
    // tolerance of one pixel allows for halving odd sums.
    EXPECT_NEAR((h.left + h.right) / 2, (d.left + d.right) / 2, 1);
    EXPECT_NEAR((h.top + h.bottom) / 2, (d.top + d.bottom) / 2, 1);
}
namespace {
// The source handed to setWorkAreasSource takes no arguments, so it reads the layout of the
// current case from here.
std::vector<RECT> g_monitors;
std::vector<RECT> laidOutMonitors() { return g_monitors; }
} // namespace

// A centred form stays whole on the monitor its centre falls on, whichever
// monitor holds the most of what it is centred on, and wherever the primary
// monitor is.
TEST_F(ModalTest, ACentredFormStaysOnTheMonitorItIsCentredOn)
{
    struct Case {
        const char* what;
        TPosition position;
        RECT host; // left, top, width, height
        std::vector<RECT> monitors;
        // Real edges, left, top, right and bottom, unlike host above, whose last two numbers are a
        // width and a height.
        RECT expected;
    };
    // In the first case plain centring gives left 180 and top 190, which is moved to 290 and 240
    // to fit the lower right monitor. In the second the host's centre (-350, 250) picks the left
    // monitor, whose own centre is (-600, 500); taking off half of 240 by 120 gives (-720, 440).
    const Case cases[] = {
        // The host's centre (300, 250) lies on the lower right monitor; the
        // left one holds the most of the host.
        {"the owner's centre on a monitor holding less of it", poOwnerFormCenter, {50, 50, 500, 400},
         {{0, 0, 290, 1000}, {290, 0, 1400, 240}, {290, 240, 1400, 1000}},
         {290, 240, 290 + 240, 240 + 120}},
        {"the screen of an owner left of the primary monitor", poScreenCenter, {-600, 50, 500, 400},
         {{-1200, 0, 0, 1000}, {0, 0, 1000, 1000}},
         {-720, 440, -720 + 240, 440 + 120}},
    };
    // The source is shared beyond this test, so the previous one is put back at the end. The
    // checks in the loop are EXPECT, which carry on after a failure; an ASSERT there would return
    // early and leave the made-up monitors in place.
    const WorkAreasSource saved = setWorkAreasSource(&laidOutMonitors);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout has to be in place before the form is shown, as its position is worked out
        // from it.
        g_monitors = c.monitors;
        host->setBounds(c.host.left, c.host.top, c.host.right, c.host.bottom);
        auto form = dialog();
        form->Position = c.position;
        form->Show();
        pumpMessages();
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    setWorkAreasSource(saved);
}

// Whatever frees a modal form while its loop runs, the loop ends without
// touching it again and gives the host back its input and activation.
TEST_F(ModalTest, AFormFreedWhileItsLoopRunsEndsTheLoop)
{
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* name;
        std::function<void(TComponent* owner, TForm* form)> during; // from inside the loop
        bool releasedBefore;
    };
    const Case cases[] = {
        {"deleted by a handler", [](TComponent*, TForm* form) { vcl::destroy(form); }, false},
        {"its owner destroyed (the plugin unloading)", [](TComponent* owner, TForm*) { vcl::destroy(owner); }, false},
        {"released from inside", [](TComponent*, TForm* form) { form->Release(); }, false},
        {"a release pending from before", nullptr, true},
        {"deleted by its close question",
         [](TComponent*, TForm* form) {
             // Setting mrOk makes the loop ask whether it may close, and the form dies while
             // answering. The expected result is therefore mrCancel, not the mrOk that was set.
             form->OnCloseQuery = [form](TComponent*, bool&) { vcl::destroy(form); };
             form->ModalResult = mrOk;
         },
         false},
        {"deleted by its close handler",
         [](TComponent*, TForm* form) {
             form->OnClose = [form](TComponent*, TCloseAction&) { vcl::destroy(form); };
             PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = new TComponent();
        auto* form = new TForm(owner);
        form->BorderStyle = bsDialog;
        form->setBounds(60, 60, 200, 100);
        // Tells whether the form still exists without going through its pointer, which dangles
        // once ShowModal has returned.
        const AliveToken::Watch alive = form->aliveWatch();
        // Gives the host the activation to begin with, so the check after the loop can tell
        // whether it was handed back.
        SetActiveWindow(host->Handle());
        if (c.releasedBefore) {
            // The window is created and the release left pending, with no messages pumped in
            // between, so that the modal loop itself is what meets it. This case needs no step,
            // hence the empty during.
            form->Handle();
            form->Release();
        }
        bool hostDisabledInside = false;
        if (c.during)
            runInLoop({[&] {
                hostDisabledInside = !IsWindowEnabled(host->Handle());
                c.during(owner, form);
            }});
        EXPECT_EQ(form->ShowModal(), mrCancel);
        EXPECT_FALSE(alive);
        if (c.during)
            EXPECT_TRUE(hostDisabledInside);
        EXPECT_TRUE(IsWindowEnabled(host->Handle()));
        EXPECT_EQ(GetActiveWindow(), host->Handle());
        pumpMessages();
        // That case has freed the owner already. It is recognised by its name, so rewording the
        // name would free the owner a second time here.
        if (std::string(c.name).find("owner destroyed") == std::string::npos)
            vcl::destroy(owner);
    }
}

// A form that frees itself on close, or whose owner goes away (the plugin
// unloading), is hidden before it is released: the focus leaves its edit
// while everything is whole, and a box that the edit's owner shows then
// (its own loop dispatching what is pending) cannot free the form under the
// hiding.
TEST_F(ModalTest, AFormThatFreesItselfIsHiddenWholeBeforeItIsReleased)
{
    testing_controls::PoisonedHeap poisoned;
    struct Case {
        const char* how;
        bool modal;
        std::function<void(TComponent*& owner, TForm* form, TButton* ok)> close;
        bool ownedByForm = false; // its owner a shown form, whose window owns its window
    };
    // Empties the caller's variable before the owner goes, so the cleanup at the end of the case
    // does not get a pointer to a freed owner. This is why close takes the owner by reference.
    const auto deleteOwner = [](TComponent*& owner, TForm*, TButton*) { vcl::destroy(std::exchange(owner, nullptr)); };
    const auto closeBox = [](TComponent*&, TForm* form, TButton*) { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); };
    const Case cases[] = {
        {"OK in its modal loop", true,
         [](TComponent*&, TForm*, TButton* ok) { SendMessageW(ok->Handle(), BM_CLICK, 0, 0); }},
        {"its close box in its modal loop", true, closeBox},
        {"its close box while shown modeless", false, closeBox},
        {"its owner freed in its modal loop", true, deleteOwner},
        {"its owner freed while shown modeless", false, deleteOwner},
        {"its owning form freed in its modal loop", true, deleteOwner, true},
        {"its owning form freed while shown modeless", false, deleteOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ScriptedUi ui;
        // Plays the part of a real message box's loop: while the box is up, pending messages are
        // dispatched, a release of the form among them if one was queued too early.
        ui.whileShown = [] { pumpMessages(); };
        TComponent* owner = c.ownedByForm ? shownForm() : new TComponent();
        // The unique_ptr gives up the form, since it is freed either by its own caFree or together
        // with its owner.
        auto* form = dialog(owner).release();
        form->OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
        auto* edit = new TEdit(form);
        edit->setParent(form);
        edit->setBounds(10, 10, 150, 22);
        edit->setText(L"typed");
        const AliveToken::Watch alive = form->aliveWatch();
        std::vector<std::wstring> seenOnExit;
        // Runs when the focus leaves the edit as the form is hidden. The box pumps messages in the
        // middle of that, and the form must still be alive afterwards; the text read first shows
        // that the edit was whole too.
        edit->OnExit = [&](TComponent*) {
            seenOnExit.push_back(edit->Text());
            ui::uiService().messageBox(form->Handle(), L"Stored", L"", MB_OK);
            EXPECT_TRUE(alive) << "the box's loop ran no release";
        };
        TButton* button = ok;
        const auto focusAndClose = [&] {
            ASSERT_TRUE(edit->SetFocus());
            c.close(owner, form, button);
        };
        if (c.modal) {
            runInLoop({focusAndClose});
            form->ShowModal();
        } else {
            form->Show();
            pumpMessages();
            focusAndClose();
        }
        // A close posted to a modeless form is still in the queue at this point and is handled
        // only now, as is a release that is still pending.
        pumpMessages();
        EXPECT_FALSE(alive) << "released once hidden";
        EXPECT_EQ(seenOnExit, std::vector<std::wstring>{L"typed"});
        // One box means one exit: hiding the form and then freeing it must not make the edit
        // report leaving twice.
        EXPECT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(IsWindowEnabled(host->Handle()));
        vcl::destroy(owner);
    }
}

// A form whose owner keeps state that the form's exit writes into: the owner
// notes at the start of its own destructor what it holds by then.
class StatefulOwner : public TForm {
public:
    explicit StatefulOwner(std::wstring& heldAtEnd, TComponent* owner = nullptr) : TForm(owner), m_heldAtEnd(heldAtEnd)
    {
        Position = poDesigned;
        setBounds(80, 80, 400, 300);
    }
    // The body runs before the members and the TForm part are torn down, so it records what had
    // arrived while the owner was whole. Text written by a form freed later, from the base
    // destructor, would be missing.
    ~StatefulOwner() override { m_heldAtEnd = saved; }
    std::wstring saved;

private:
    // Belongs to the caller and must outlive the form, as saved is gone by the time a test can
    // look.
    std::wstring& m_heldAtEnd;
};

// What the thread's queue holds is handled; answers the code of a quit met on
// the way, if any.
std::optional<int> pumpSeeingQuit()
{
    std::optional<int> quit;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW hands over WM_QUIT like other messages, with the exit code in wParam. The
        // loop goes on after it, so what is queued behind the quit is still dispatched.
        if (msg.message == WM_QUIT) {
            quit = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return quit;
}

// A modal form ended from outside its loop: its owning form freed (by the
// form's own close, with the component that owns it, or by destroy), its
// window destroyed (on its own, or with the window that owns it as the
// application closes), or the application quitting. The edit's exit runs
// while the form and its owner are whole, so what was typed reaches the
// owner before the owner's own destructor; a form that frees itself is
// freed; a quit goes on to the loop outside.
TEST_F(ModalTest, AFormEndedFromOutsideRunsItsExitAndEndsAsItsCloseSays)
{
    testing_controls::PoisonedHeap poisoned;
    // A chain in which each owns the next: freeing grandOwner takes owner and form with it. It is
    // passed by reference so that a case can clear grandOwner after freeing it; owner and form may
    // be left dangling and are judged by their watches.
    struct Context {
        TComponent* grandOwner;
        StatefulOwner* owner;
        TForm* form;
    };
    struct Case {
        const char* how;
        std::function<void(Context&)> end;
        bool ownerFreed = false;
        bool quits = false;
    };
    const Case cases[] = {
        {"its owning form closed, freeing itself", [](Context& c) { PostMessageW(c.owner->Handle(), WM_CLOSE, 0, 0); }, true},
        {"its owning form freed with the component that owns it",
         [](Context& c) { vcl::destroy(std::exchange(c.grandOwner, nullptr)); }, true},
        {"its owning form freed by destroy", [](Context& c) { vcl::destroy(c.owner); }, true},
        {"its window destroyed", [](Context& c) { DestroyWindow(c.form->Handle()); }},
        {"its owning form's window destroyed as the application closes",
         [](Context& c) { DestroyWindow(c.owner->Handle()); }},
        {"the application quitting", [](Context&) { PostQuitMessage(7); }, false, true},
    };
    for (const Case& c : cases) {
        // Each way of ending is run with a form that only hides and with one that frees itself, as
        // the exit must run once in both, while the form's survival differs.
        for (const bool freesItself : {false, true}) {
            SCOPED_TRACE(std::string(c.how) + (freesItself ? ", a form that frees itself" : ", a form that hides"));
            std::wstring ownerHeldAtEnd;
            Context context{new TComponent(), nullptr, nullptr};
            context.owner = new StatefulOwner(ownerHeldAtEnd, context.grandOwner);
            context.owner->OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
            context.owner->Show();
            pumpMessages();
            const AliveToken::Watch ownerAlive = context.owner->aliveWatch();
            context.form = dialog(context.owner).release();
            TForm* form = context.form;
            if (freesItself)
                form->OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
            auto* edit = new TEdit(form);
            edit->setParent(form);
            edit->setBounds(10, 10, 150, 22);
            const AliveToken::Watch alive = form->aliveWatch();
            std::vector<std::wstring> seenOnExit;
            StatefulOwner* owner = context.owner;
            // Holds its own copies of the owner's pointer and watch, and writes only while the
            // owner lives. An exit that came too late would then fail the checks below instead of
            // writing into freed memory.
            edit->OnExit = [&seenOnExit, edit, owner, ownerAlive](TComponent*) {
                seenOnExit.push_back(edit->Text());
                // A text long enough to live on the heap.
                if (ownerAlive)
                    owner->saved = L"the text the form's edit held at its exit: " + edit->Text();
            };
            runInLoop({[&] {
                           ASSERT_TRUE(edit->SetFocus());
                           testing_controls::typeText(edit, L"Tx");
                       },
                       [&] { c.end(context); },
                       [&] {
                           // A way out should the loop survive the second step: the failure is
                           // recorded and the form cancelled, so the test does not hang. The watch
                           // is asked first because the form may be gone by then.
                           if (alive && form->Modal()) {
                               ADD_FAILURE() << "the loop went on";
                               form->ModalResult = mrCancel;
                           }
                       }});
            const TModalResult result = form->ShowModal();
            // When the loop ends as it should, the third step may still be waiting. It is stopped
            // before messages are pumped again.
            testing_controls::stopSteps();
            // Also takes the quit out of the queue, where it would otherwise end the loop of the
            // next case.
            const std::optional<int> quit = pumpSeeingQuit();
            EXPECT_EQ(result, mrCancel);
            EXPECT_EQ(seenOnExit, std::vector<std::wstring>{L"Tx"}) << "the exit ran once, with what was typed";
            // A form that only hides outlives its loop, even if its window was destroyed, unless
            // its owner was freed and took it along.
            const bool formGoes = freesItself || c.ownerFreed;
            EXPECT_EQ(bool(alive), !formGoes);
            EXPECT_EQ(quit, c.quits ? std::optional<int>(7) : std::nullopt) << "the quit goes on to the loop outside";
            EXPECT_TRUE(IsWindowEnabled(host->Handle()));
            if (c.ownerFreed) {
                EXPECT_FALSE(ownerAlive);
                EXPECT_EQ(ownerHeldAtEnd, L"the text the form's edit held at its exit: Tx")
                    << "the owner heard of the typed text before its own destructor";
            }
            // What is left is freed from the innermost outwards, since an owner takes what it owns
            // with it. The watches tell which of the two the case has freed already.
            if (alive)
                vcl::destroy(form);
            if (ownerAlive)
                vcl::destroy(context.owner);
            vcl::destroy(context.grandOwner);
            pumpMessages();
        }
    }
}

// The system button keeps its mouse capture until it has seen the button go
// up, and the click comes once, from its notification.
TEST_F(KeyPathTest, MouseClickOnSystemButtonClicksOnce)
{
    auto* b = add<TButton>(nullptr, {10, 10, 75, 25});
    int n = 0;
    b->OnClick = [&](TComponent*) { ++n; };
    form->Handle();
    // BM_CLICK makes the system button go through a press and a release and then notify its
    // parent. Were the click raised on the mouse message as well as on the notification, the count
    // would be 2.
    SendMessageW(b->Handle(), BM_CLICK, 0, 0);
    pumpMessages();
    EXPECT_EQ(n, 1);
}
