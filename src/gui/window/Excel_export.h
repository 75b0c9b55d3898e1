// The topics window's Excel export: the save dialog, the workbook written by
// the exporter, a retry offered when the file cannot be written, failures
// reported and the workbook opened. The dialog and the question are modal
// steps: the document written is the one open after them, found again.
#pragma once

#include <string>

class ModalSteps;
class Plugin;

class ExcelExportCommand {
public:
    ExcelExportCommand(Plugin& plugin, ModalSteps& steps) : plugin(plugin), steps(steps) {}

    // Proposes `fileName` (or a name made from the loaded model), writes
    // every topic of the open document with its pictures by `imageMode` and
    // opens the workbook. Everything is reported here; nothing is raised.
    void run(const std::wstring& fileName, int imageMode);

    // The file chosen last; a retry proposes it.
    const std::wstring& targetPath() const { return chosenPath; }

private:
    // The save dialog; false when it was cancelled or the document went.
    bool chooseTarget(const std::wstring& fileName);

    Plugin& plugin;
    ModalSteps& steps;
    std::wstring chosenPath;
};
