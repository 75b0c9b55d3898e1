/*
 * Exports the open document to a workbook in a loop of choosing a path, writing and opening the
 * result. Both modal steps go through the shared step runner, and the loop goes on only when a
 * step reports success. The chosen path is kept in the object, so it outlives a failed write and
 * also a finished run.
 */
#include "gui/window/Excel_export.h"

#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"
#include "gui/window/Modal_step.h"
#include "platform/vcl/File_dialog.h"
#include "plugin/Plugin.h"
#include "storage/exporterExcel.h"
#include "platform/xls/Workbook.h"

void ExcelExportCommand::run(const std::wstring& fileName, int imageMode)
{
    try {
        for (;;) {
            if (!chooseTarget(fileName))
                return;
            // Only a failure to create the file is caught here and offers another try; any other
            // exception leaves the loop for the outer handlers and ends the export.
            try {
                // Nothing here lets a message in: the document stays as found.
                exporter::Excel(plugin, plugin.document()).write(chosenPath, imageMode);
            } catch (const xls::CreateError&) {
                // Another program may hold the file: Yes chooses again,
                // proposing the same file.
                const auto again = steps.run(steps.target(), Change::none, [&] {
                    return askQuestion(plugin.hostWindowHandle(), "message.CantWriteFile", chosenPath);
                });
                if (again)
                    continue;
                return;
            }
            shellOpen(plugin.hostWindowHandle(), chosenPath);
            return;
        }
    } catch (const std::exception& e) {
        // Showing the box can itself throw, and that is swallowed so that nothing leaves run().
        try {
            showError(plugin.boxOwner(), "message.Error", utf8ToWide(e.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            showError(plugin.boxOwner(), "message.UnknownError");
        } catch (...) {
        }
    }
}

bool ExcelExportCommand::chooseTarget(const std::wstring& fileName)
{
    ui::SaveDialogRequest request;
    request.owner = plugin.hostWindowHandle();
    request.filter = translateText("filter.Xlsx");
    request.defaultExtension = L".xlsx";
    // A path from an earlier pass or run wins over fileName.
    request.fileName = exporter::proposedWorkbookName(chosenPath.empty() ? fileName : chosenPath,
                                                      plugin.loadedIfcFileName());
    // Filled apart from chosenPath, so a cancelled dialog keeps the earlier path.
    std::wstring chosen;
    const auto found = steps.run(steps.target(), Change::none, [&] {
        return ui::fileDialogService().saveFile(request, chosen) && !chosen.empty();
    });
    if (!found)
        return false;
    chosenPath = chosen;
    return true;
}
