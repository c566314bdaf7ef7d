#pragma once
// The folder scan, once per start: starts one import thread (BuildDB) per dictionary file of
// the "Dictionary Files" folder and removes the books whose files are gone. When the folder is
// missing, unreadable or empty it says so and asks the application to quit.
//
// The folder is the setting "DictionaryFiles" when it is set, else "Dictionary Files" beside
// the executable. A dictionary file is a readable file whose name ends in ".tsv" (any case);
// one whose name without the extension is longer than the books table keeps (50 characters) is
// left out, with a line on the console; so are hidden files (".name.tsv", ".tsv") and names
// that are blank without the extension. The books whose files are gone are found by the files'
// exact names: "Cafe" and "Café" are two books.

#include "platform/FolderItem.h"
#include "platform/Thread.h"

class MainWindowLink;

class CheckPlugins : public Thread {
    Q_OBJECT
public:
    explicit CheckPlugins(MainWindowLink* win, QObject* parent = nullptr);
    ~CheckPlugins() override;

    void showNoDictsNote();

    static FolderItem dictionaryFolder();

protected:
    void RunEvent() override;

private:
    MainWindowLink* win_;
};
