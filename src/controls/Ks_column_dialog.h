// The schedule chart's column dialog: the chart's columns in order, each
// with a state image that shows or hides it (the first one locked), two
// buttons that move the selected column and one that brings back the
// default order, visibility and widths. Nothing changes on the chart until
// the dialog is confirmed. Also the writer of the chart's stored layout.
#pragma once

#include "controls/Ks_captionpanel.h"
#include "controls/Ks_column_chooser_list.h"
#include "controls/Ks_custom_button.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"

#include <string>

namespace KS {

class TColumn;
class TColumns;

class TColumnDialog : public TSizeForm {
public:
    // An owner that may go while the dialog is open (the chart) frees it first.
    explicit TColumnDialog(vcl::TComponent* owner = nullptr);

    // Shows the dialog modally; true when confirmed.
    bool execute();
    // One item per column, in collection order; the first is selected.
    void fill(TColumns& columns);
    // Appended at position -1, else inserted there.
    int addItem(TColumn& column, int position = -1);
    void updateButtons(int item);
    void moveUp();
    void moveDown();
    void restoreDefaults();
    // The items' order and visibility onto the columns.
    void apply();
    void setButtonImages(vcl::TImageList* images);
    void setStateImages(vcl::TImageList* images);

    TColumn* columnOf(int item) const;

    KS_Panel* panelBottom;
    KS_Panel* panelButtons;
    vcl::TButton* buttonOk;
    vcl::TButton* buttonCancel;
    KS_Panel* panelLine;
    KS_Panel* panelTools;
    KS_Panel* panelToolsLine;
    KS_Panel* panelList;
    KS_column_chooser_list* listColumns;
    KS_custom_button* buttonUp;
    KS_custom_button* buttonDown;
    KS_custom_button* buttonSeparator;
    KS_custom_button* buttonDefaults;

    vcl::TImageList* buttonImages = nullptr;
    vcl::TImageList* stateImages = nullptr;

protected:
    void beforeShow() override;

private:
    void toggleLinked(int item);

    TColumns* m_columns = nullptr;
    // Restore-defaults asked for the default widths: applied with the rest.
    bool m_restoreWidths = false;
};

// Writes index, width and visibility of each column, in the order of the
// column IDs, as one REG_BINARY value under HKEY_CURRENT_USER
// "Software\Kestrane\Common". Any failure writes nothing and says nothing.
void saveColumnLayout(TColumns& columns, const std::wstring& name);

} // namespace KS
