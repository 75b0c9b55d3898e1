// The small dialog that adds one document reference (a link, or a file that
// goes inside the document) to the references dialog's list, or edits one;
// and the checks its fields must pass before it closes with OK.
#pragma once

#include "base/Guid.h"
#include "framework/Ks_window.h"

#include <set>
#include <string>
#include <vector>

class CommentFile;
class DocumentReference;
class KS_check_box;
class KS_custom_button;
class KS_Panel;
class Plugin;

namespace vcl {
class TButton;
class TCustomMemo;
class TImageList;
class TLabel;
} // namespace vcl

// ---- The fields and their checks, free of the window

// The target name as leaving its field leaves it: "/" becomes "\", and each
// element loses blanks and control characters at both ends, then trailing
// dots and blanks, until it ends with neither.
std::wstring normalizedTargetPath(const std::wstring& text);

struct LinkFields {
    bool internal = false;
    std::wstring source; // the link, or the file on disk
    std::wstring target; // the internal name
};

// Where a new or edited reference must not clash with another one.
struct LinkContext {
    std::vector<DocumentReference>* references = nullptr;
    // The GUID of the edited reference; empty when adding.
    ::Guid editedGuid;
    // The open document (may be null) and the GUIDs of the references that
    // the references dialog holds, which the document's own copies of do not count.
    CommentFile* document = nullptr;
    const std::set<::Guid>* originalGuids = nullptr;
};

// The first failing check: its message key and argument; a null key when
// all pass.
struct LinkCheck {
    const char* key = nullptr;
    std::wstring argument;
    bool passed() const { return key == nullptr; }
};

// The fields as leaving them leaves them: an internal source's "/" turned
// into "\", the target normalised.
LinkFields normalizedLinkFields(LinkFields fields);
// The checks of a link or an internal document, in order, on the fields
// normalised first.
LinkCheck checkLinkFields(const LinkFields& fields, const LinkContext& context);

// ---- The dialog

class TFormAddingLink : public vcl_ks::Dialog {
public:
    TFormAddingLink(vcl::TWinControl* owner, int index, bool editMode, const std::set<::Guid>& originalGuids,
                    std::vector<DocumentReference>& references, Plugin* plugin);

    vcl::TLabel* labelDescription = nullptr;
    vcl::TCustomMemo* editDescription = nullptr;
    KS_check_box* checkboxInternal = nullptr;
    vcl::TLabel* labelLinkOrSourceFile = nullptr;
    vcl::TCustomMemo* editLinkOrSourceFile = nullptr;
    KS_custom_button* buttonGetFileName = nullptr;
    vcl::TLabel* labelTargetFile = nullptr;
    vcl::TCustomMemo* editTargetFile = nullptr;
    KS_Panel* panelLine = nullptr;
    KS_Panel* panelBottom = nullptr;
    vcl::TButton* buttonOk = nullptr;
    vcl::TButton* buttonCancel = nullptr;
    vcl::TImageList* images = nullptr;

    int index;
    bool editMode;
    std::vector<DocumentReference>& references;
    const std::set<::Guid>& originalGuids;
    Plugin* plugin;

    void buttonGetFileNameClick();
    void editLinkOrSourceFileChange();
    void editLinkOrSourceFileExit();
    void formCloseQuery(bool& canClose);
    void checkboxInternalClick();
    void editTargetFileChange();
    void editTargetFileExit();

    LinkFields fields() const;
    // Fills the fields from the reference at `index`, in the order that
    // lets the internal box's reaction run before the target is set.
    void loadReference(const DocumentReference& reference);

private:
    void createComponents();
    void setTexts();
    void updateOkState();
};

// Adds a reference to `references` (editMode false) or changes the one at
// `index`; true when the user confirmed with OK.
bool editDocumentReference(vcl::TWinControl* owner, Plugin* plugin, std::vector<DocumentReference>& references,
                           const std::set<::Guid>& originalGuids, bool editMode, int index);
