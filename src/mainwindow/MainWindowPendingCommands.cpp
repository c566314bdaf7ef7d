// Speaking, printing and the clipboard search come with their own step; until then the toolbar's
// buttons for them do nothing.
#include "MainWindow.h"

void MainWindow::doSpeakText() {}

void MainWindow::menuPrint() {}

void MainWindow::doSearchClipboard() {}
