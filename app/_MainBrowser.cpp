// The folder browser: folder tree and file list.
#include "app/_Main.h"

void TMain::setUpBrowser() {}
void TMain::ShellTreeView1Change() {}
void TMain::FileListBox1DblClick() {}
