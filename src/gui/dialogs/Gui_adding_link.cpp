/*
 * Lets the user enter one document reference, either a link or a file kept inside the document
 * under a target name, and checks it before it is stored. editDocumentReference runs the form
 * modally and touches the caller's list only after OK was accepted. In the form, a change of the
 * source or of the internal box refills the target field, and the OK button follows the fields. On
 * closing with OK, formCloseQuery normalises the fields and hands them to checkLinkFields, whose
 * first failure is shown and keeps the form open.
 */
#include "gui/dialogs/Gui_adding_link.h"

#include "controls/Control_building.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_check_box.h"
#include "controls/Ks_custom_button.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Documentreference.h"
#include "platform/File_names.h"
#include "platform/Text_helpers.h"
#include "platform/Icons.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"
#include "plugin/Plugin.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Longer file names and folder names are refused.
constexpr size_t kLongestName = 101;

// The characters that Windows does not allow in a file name, control codes included.
bool isForbiddenInName(wchar_t c)
{
    return c < 32 || c == L'"' || c == L'*' || c == L'/' || c == L':' || c == L'<' || c == L'>' || c == L'?' ||
           c == L'\\' || c == L'|';
}

bool holdsForbidden(const std::wstring& name)
{
    for (wchar_t c : name)
        if (isForbiddenInName(c))
            return true;
    return false;
}

std::wstring normalizedElement(std::wstring element)
{
    element = trimmedText(element);
    // Dots and blanks may alternate, so both are tested in one loop: "a.txt. ." becomes "a.txt".
    // An element of dots only, such as "..", ends up empty.
    while (!element.empty() && (element.back() == L'.' || element.back() == L' '))
        element.pop_back();
    return element;
}

// Gives at least one element, so back() on the result is valid even for an empty text. A trailing
// backslash yields an empty last element.
std::vector<std::wstring> splitAtBackslash(const std::wstring& text)
{
    std::vector<std::wstring> elements;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\\', start);
        elements.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return elements;
        start = end + 1;
    }
}

bool isExistingFile(const std::wstring& path)
{
    // The overload with an error code answers false for a path that cannot be examined, where the
    // other one would throw.
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ignored);
}

LinkCheck failed(const char* key, const std::wstring& argument = std::wstring()) { return LinkCheck{key, argument}; }

LinkCheck checkSource(const LinkFields& fields)
{
    // A link only has to be non-empty; its form is not examined.
    if (!fields.internal)
        return fields.source.empty() ? failed("message.EmptyLink") : LinkCheck{};
    if (fields.source.empty())
        return failed("message.EmptySourceFilePath");
    // Two backslashes in a row count as an empty element wherever they stand, so a source that
    // begins with them, as a network path does, is refused too.
    if (fields.source.find(L"\\\\") != std::wstring::npos)
        return failed("message.EmptySourceFilePathElement");
    if (!isExistingFile(fields.source))
        return failed("message.NoFileOnDisk", fields.source);
    return LinkCheck{};
}

LinkCheck checkTargetName(const LinkFields& fields)
{
    const std::wstring& target = fields.target;
    if (target.empty())
        return failed("message.EmptyTargetFilePath");
    const std::wstring name = fileNameOf(target);
    if (name.empty())
        return failed("message.EmptyTargetFileName");
    // A name of exactly 101 characters still passes.
    if (name.size() > kLongestName)
        return failed("message.TooLongTargetFileName");
    // The whole last element, so that a stream name ("a.txt:s") is refused too.
    if (holdsForbidden(name) || holdsForbidden(splitAtBackslash(target).back()))
        return failed("message.InvalidCharacterTargetFileName");
    // The internal copy must keep the source's type: a target "docs\a.pdf" for a source "a.txt" is
    // refused.
    if (extensionOf(name) != extensionOf(fields.source))
        return failed("message.MismatchTargetFileExtension");
    // Normalising turns "." and ".." into empty elements; a leading one is
    // an absolute name.
    if (target.find(L"\\\\") != std::wstring::npos || target.front() == L'\\')
        return failed("message.EmptyTargetFilePathElement");
    // Only the folders are left to check, so the loop stops before the last element: for
    // "docs\img\a.png" it looks at "docs" and "img".
    const std::vector<std::wstring> elements = splitAtBackslash(target);
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
        if (elements[i].size() > kLongestName)
            return failed("message.TooLongTargetFilePathElement");
        if (holdsForbidden(elements[i]))
            return failed("message.InvalidCharacterTargetFilePathElement");
    }
    return LinkCheck{};
}

LinkCheck checkTargetIsFree(const LinkFields& fields, const LinkContext& context)
{
    if (context.references) {
        std::set<::Guid> excluded;
        // Without this, an edited reference that keeps its target name would clash with itself.
        if (!context.editedGuid.empty())
            excluded.insert(context.editedGuid);
        if (CommentFile::findInternalDocumentInList(*context.references, fields.target, excluded))
            return failed("message.TargetFileExists", fields.target);
    }
    // The document is searched as well, leaving out the references whose GUIDs are in
    // originalGuids. A name that the list has given up thus does not clash with the document's own
    // copy of that reference.
    if (context.document && context.originalGuids &&
        context.document->findInternalDocument(fields.target, *context.originalGuids))
        return failed("message.TargetFileExists", fields.target);
    return LinkCheck{};
}

} // namespace

// ---- The fields and their checks

std::wstring normalizedTargetPath(const std::wstring& text)
{
    // Elements are cleaned one by one and empty ones keep their separators: "docs/ img ./a.txt"
    // becomes "docs\img\a.txt", while "a/../b.txt" keeps two backslashes in a row, which
    // checkTargetName then refuses.
    std::wstring result;
    const std::vector<std::wstring> elements = splitAtBackslash(toBackslashes(text));
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            result += L'\\';
        result += normalizedElement(elements[i]);
    }
    return result;
}

LinkFields normalizedLinkFields(LinkFields fields)
{
    // An external link stays as typed, since its forward slashes belong to it.
    if (fields.internal) {
        fields.source = toBackslashes(fields.source);
        fields.target = normalizedTargetPath(fields.target);
    }
    return fields;
}

LinkCheck checkLinkFields(const LinkFields& given, const LinkContext& context)
{
    // Normalised here again, so the result does not depend on the caller having done it.
    const LinkFields fields = normalizedLinkFields(given);
    LinkCheck check = checkSource(fields);
    // An external link is finished here: its target is neither checked nor searched for.
    if (!check.passed() || !fields.internal)
        return check;
    // The name is checked before the search for a clash, so that only a well-formed target is
    // looked up.
    check = checkTargetName(fields);
    if (!check.passed())
        return check;
    return checkTargetIsFree(fields, context);
}

// ---- The dialog

namespace {

vcl::TCustomMemo* memo(vcl::TComponent* owner, vcl::TWinControl* parent, const wchar_t* name, int top)
{
    auto* edit = makeControl<vcl::TCustomMemo>(owner, parent, name, RECT{96, top, 96 + 276, top + 45});
    // Enter then goes to the default button and does not add a line to the text.
    edit->WantReturns = false;
    edit->TabStop = true;
    return edit;
}

// The system sends a multi-line edit no change notice when its text is set,
// so the field's reaction runs here as it does for typing.
void setMemoText(vcl::TCustomMemo* memo, const std::wstring& text)
{
    // Setting the same text must not count as a change: the reaction of the source field would
    // overwrite a target typed by hand.
    if (memo->Text() == text)
        return;
    memo->setText(text);
    if (memo->OnChange)
        memo->OnChange(memo);
}

// Three dots on a 16 x 16 square: "choose a file".
void addEllipsisImage(vcl::TImageList& images) { addIcons(images, {"ellipsis"}); }

} // namespace

// The list and the GUID set are kept as references, not copied, so the caller's objects must
// outlive the form. The controls are created before setTexts, which writes to them.
TFormAddingLink::TFormAddingLink(vcl::TWinControl* owner, int index, bool editMode,
                                 const std::set<::Guid>& originalGuids,
                                 std::vector<DocumentReference>& references, Plugin* plugin)
    : vcl_ks::Dialog(*plugin, owner), index(index), editMode(editMode), references(references),
      originalGuids(originalGuids), plugin(plugin)
{
    Name = L"FormAddingLink";
    BorderStyle = vcl::bsSingle;
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poOwnerFormCenter;
    Font().setName(L"Tahoma");
    Font().setSize(8);
    createComponents();
    setTexts();
    // The same 402 x 238 area that the rectangles in createComponents are laid out for.
    setDialogClientSize(*this, 402, 238);
}

void TFormAddingLink::createComponents()
{
    images = new vcl::TImageList(this);
    addEllipsisImage(*images);

    // Each control is owned by the form, which frees it; the member pointers are for access only.
    labelDescription = makeControl<vcl::TLabel>(this, this, L"labelDescription", RECT{8, 11, 92, 27});
    editDescription = memo(this, this, L"editDescription", 8);
    checkboxInternal = makeControl<KS_check_box>(this, this, L"checkboxInternal", RECT{96, 60, 372, 77});
    checkboxInternal->TabStop = true;
    labelLinkOrSourceFile = makeControl<vcl::TLabel>(this, this, L"labelLinkOrSourceFile", RECT{8, 85, 92, 101});
    editLinkOrSourceFile = memo(this, this, L"editLinkOrSourceFile", 82);
    buttonGetFileName = makeControl<KS_custom_button>(this, this, L"buttonGetFileName", RECT{375, 82, 398, 104});
    buttonGetFileName->setImageList(images);
    buttonGetFileName->setImageIndex(0);
    buttonGetFileName->setShowHint(true);
    labelTargetFile = makeControl<vcl::TLabel>(this, this, L"labelTargetFile", RECT{8, 137, 92, 153});
    editTargetFile = memo(this, this, L"editTargetFile", 134);
    // The target belongs to internal documents only; checkboxInternalClick shows both controls
    // when the box is ticked.
    labelTargetFile->setVisible(false);
    editTargetFile->setVisible(false);

    panelBottom = makeControl<KS_Panel>(this, this, L"panelBottom", RECT{0, 207, 402, 238}, vcl::alBottom);
    panelBottom->setBevelOuter(vcl::bvNone);
    panelBottom->ShowCaption = false;
    panelBottom->setBorderWidth(3);
    panelBottom->Tag = 2;
    panelLine = makeControl<KS_Panel>(this, this, L"panelLine", RECT{0, 205, 402, 207}, vcl::alBottom);
    panelLine->setBevelOuter(vcl::bvLowered);
    panelLine->ShowCaption = false;
    buttonCancel = makeControl<vcl::TButton>(this, panelBottom, L"buttonCancel", RECT{-100, 0, -25, 25}, vcl::alRight);
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = vcl::mrCancel;
    buttonOk = makeControl<vcl::TButton>(this, panelBottom, L"buttonOk", RECT{-200, 0, -125, 25}, vcl::alRight);
    buttonOk->Default = true;
    buttonOk->ModalResult = vcl::mrOk;
    // Disabled until updateOkState finds the needed fields filled.
    buttonOk->setEnabled(false);

    // Connected after all controls exist, because the reactions read and write several of them.
    buttonGetFileName->OnClick = [this](vcl::TComponent*) { buttonGetFileNameClick(); };
    checkboxInternal->OnClick = [this](vcl::TComponent*) { checkboxInternalClick(); };
    editLinkOrSourceFile->OnChange = [this](vcl::TComponent*) { editLinkOrSourceFileChange(); };
    editLinkOrSourceFile->OnExit = [this](vcl::TComponent*) { editLinkOrSourceFileExit(); };
    editTargetFile->OnChange = [this](vcl::TComponent*) { editTargetFileChange(); };
    editTargetFile->OnExit = [this](vcl::TComponent*) { editTargetFileExit(); };
    OnCloseQuery = [this](vcl::TComponent*, bool& canClose) { formCloseQuery(canClose); };
}

void TFormAddingLink::setTexts()
{
    setText(getText(editMode ? "action.editDocumentReference.hint" : "action.addDocumentReference.hint"));
    labelDescription->setCaption(getText("text.Description"));
    // The caption for an external link; checkboxInternalClick switches between this one and the
    // source file's.
    labelLinkOrSourceFile->setCaption(getText("text.Link"));
    buttonGetFileName->setHint(getText("btn_get_file_name.hint"));
    checkboxInternal->setCaption(getText("text.Internal"));
    labelTargetFile->setCaption(getText("text.TargetFile"));
    buttonOk->setCaption(getText("btn_ok"));
    buttonCancel->setCaption(getText("btn_cancel"));
}

// The texts are returned as they stand in the controls. They are normalised only after the exit
// handlers have run, which formCloseQuery sees to before OK is accepted.
LinkFields TFormAddingLink::fields() const
{
    LinkFields f;
    f.internal = checkboxInternal->Checked();
    f.source = editLinkOrSourceFile->Text();
    f.target = editTargetFile->Text();
    return f;
}

void TFormAddingLink::loadReference(const DocumentReference& reference)
{
    // Plain setText is enough, as no change handler is attached to this field.
    editDescription->setText(reference.Description);
    setMemoText(editLinkOrSourceFile, reference.location());
    checkboxInternal->setChecked(!reference.isExternal);
    // Has to come last: the reactions to the source and the box fill the target with a name
    // derived from the source, which would replace the stored one.
    setMemoText(editTargetFile, reference.InternalName);
}

void TFormAddingLink::checkboxInternalClick()
{
    const bool internal = checkboxInternal->Checked();
    // Ticking the box proposes a target made from the source, and clearing it empties the target,
    // so a name typed by hand is lost either way.
    setMemoText(editTargetFile, internal ? documentsPath(editLinkOrSourceFile->Text()) : std::wstring());
    labelTargetFile->setVisible(internal);
    editTargetFile->setVisible(internal);
    labelLinkOrSourceFile->setCaption(getText(internal ? "text.SourceFile" : "text.Link"));
    updateOkState();
}

void TFormAddingLink::editLinkOrSourceFileChange()
{
    const bool internal = checkboxInternal->Checked();
    // Each edit of the source derives the target anew, so a target typed earlier is replaced.
    setMemoText(editTargetFile, internal ? documentsPath(editLinkOrSourceFile->Text()) : std::wstring());
    // Needed although the target has its own reaction: for an external link the target is already
    // empty, setMemoText returns early, and nothing else would update the OK button.
    updateOkState();
}

void TFormAddingLink::editTargetFileChange() { updateOkState(); }

void TFormAddingLink::updateOkState()
{
    const bool internal = checkboxInternal->Checked();
    // Tests only for empty fields; the full checks, which look at the disk and the document, wait
    // until the form closes.
    buttonOk->setEnabled(!editLinkOrSourceFile->Text().empty() && (!internal || !editTargetFile->Text().empty()));
}

void TFormAddingLink::editLinkOrSourceFileExit()
{
    if (!checkboxInternal->Checked())
        return;
    // If a slash is converted, the change reaction derives the target anew. If the text stays the
    // same, nothing runs and the target is kept.
    setMemoText(editLinkOrSourceFile, toBackslashes(editLinkOrSourceFile->Text()));
}

void TFormAddingLink::editTargetFileExit()
{
    // Harmless for an external link, whose empty target normalises to an empty text.
    setMemoText(editTargetFile, normalizedTargetPath(editTargetFile->Text()));
}

void TFormAddingLink::buttonGetFileNameClick()
{
    // The host's dialog lets in the plugin's unload, which frees this form.
    const AliveToken::Watch alive = aliveWatch();
    // The watch is tested after the dialog returns and before any member is read again.
    if (!HostApi::open_file_dialog(plugin->handle, 0) || !alive)
        return;
    // A null answer becomes an empty text, which clears the field, while the answer "0" leaves the
    // field as it was.
    const wchar_t* chosen = HostApi::get_open_dialog_file_nr(plugin->handle, 0);
    const std::wstring file = chosen ? chosen : L"";
    if (file != L"0")
        setMemoText(editLinkOrSourceFile, file);
}

void TFormAddingLink::formCloseQuery(bool& canClose)
{
    // Any other way of closing skips the checks, so Cancel works with invalid fields.
    if (ModalResult != vcl::mrOk)
        return;
    // OK pressed with Enter leaves the focus in a field, which is then never
    // left: its text is normalised here as leaving it would.
    editLinkOrSourceFileExit();
    // After the source, because converting the source's slashes may refill the target, and it is
    // the final target that must be normalised.
    if (checkboxInternal->Checked())
        editTargetFileExit();

    LinkContext context;
    context.references = &references;
    // When adding, the GUID stays empty and no entry of the list is left out of the search.
    if (editMode && index >= 0 && index < static_cast<int>(references.size()))
        context.editedGuid = references[static_cast<size_t>(index)].Guid;
    context.document = plugin->document();
    context.originalGuids = &originalGuids;
    const LinkCheck check = checkLinkFields(fields(), context);
    if (check.passed())
        return;
    showError(HandleAllocated() ? Handle() : nullptr, check.key, check.argument);
    // canClose is only ever turned off here; when the checks pass it keeps the value it came with.
    canClose = false;
}

bool editDocumentReference(vcl::TWinControl* owner, Plugin* plugin, std::vector<DocumentReference>& references,
                           const std::set<::Guid>& originalGuids, bool editMode, int index)
{
    // Tested before the form is made, as the index is used on the list without a further check.
    if (editMode && (index < 0 || index >= static_cast<int>(references.size())))
        return false;
    // The owner frees the form with itself: then nothing of it is read.
    auto form = vcl::hold<TFormAddingLink>(owner, index, editMode, originalGuids, references, plugin);
    if (editMode)
        form->loadReference(references[static_cast<size_t>(index)]);
    // If the form was freed while it was open, the holder is empty and the list stays untouched,
    // even when the result was OK.
    if (form->ShowModal() != vcl::mrOk || !form)
        return false;
    // These are the values that formCloseQuery normalised and checked, as OK does not close the
    // form otherwise.
    const LinkFields fields = form->fields();
    const DocumentReference made(form->editDescription->Text(), fields.source, !fields.internal,
                                 fields.internal ? fields.target : std::wstring());
    // An edit writes into the existing entry, which keeps its place in the list; a new reference
    // goes to the end.
    if (editMode)
        references[static_cast<size_t>(index)].assignContent(made);
    else
        references.push_back(made);
    return true;
}
