// Open, save and close: the open sequence, the tab strip and the file dialogs.
#include "app/_Main.h"

#include "text/Errors.h"

void TMain::setUpFiles() {}

void TMain::FileOpen1Execute() {}
void TMain::FileOpen1Accept(const QString &fileName) { OpenFile(fileName); }
void TMain::FileSaveAs1Execute() {}
void TMain::FileSaveAs1Accept(const QString &) {}
void TMain::FileSaveItemClick() {}
void TMain::SaveAll2Click() {}
void TMain::FileCloseItemClick() {}
void TMain::CloseAll1Click() {}

void TMain::OpenFile(const QString &) {}
TEditor *TMain::SelectedViewer() const { throw zarv::TabIndexError(-1); }
void TMain::SelectEditorTab(TEditor *) {}
void TMain::RemoveWindowTab(QWidget *) {}
void TMain::SetEditorTabText(TEditor *, const QString &) {}
