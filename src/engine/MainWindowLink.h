#pragma once
// What the dictionary engine (the lookup thread, the folder scan, the imports and their progress
// sheet) and the application's start-up need of the main window. The main window implements it;
// the engine and the shell know the window only through this interface, so that they do not
// depend on the window's code.

#include <QByteArray>
#include <QString>
#include <memory>

class QWidget;
class EIdb;
class SpeechChannelMBS;
class Thread;

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // The one open dictionary database (MainWindow.theDatabase).
    virtual EIdb* theDatabase() = 0;

    // The search field (MainWindow.FindWordFLD): its text as typed, setting it, and
    // SelectAllEditField.selectAll.
    virtual QString FindWordFLD_Text() const = 0;
    virtual void FindWordFLD_SetText(const QString& text) = 0;
    virtual void FindWordFLD_SelectAll() = 0;

    // The result field (MainWindow.MainFLD): whether it holds any text; its
    // Select_Clicked_Word.avoidClickWord flag; and putting the result text (Windows-1252, one
    // byte per character) with its style table in one step, scrolled to the top.
    virtual bool MainFLD_HasText() const = 0;
    virtual void MainFLD_SetAvoidClickWord(bool avoid) = 0;
    virtual void MainFLD_SetStyledText(const QByteArray& text1252, const QByteArray& styleTable) = 0;

    // The selected row of the kind of search (0 "begin with", 2 "equal", 3 "contain").
    virtual int kindOfSearchPOP_ListIndex() const = 0;

    // The recent searches (RecentButton.add and RecentButton.clear on MainWindow.RecentsBTN).
    virtual void RecentsBTN_Add(const QString& text) = 0;
    virtual void RecentsBTN_Clear() = 0;

    // MainWindow.undoDone and MainWindow.NuovaRicerca.
    virtual void setUndoDone(bool value) = 0;
    virtual bool NuovaRicerca() const = 0;

    // MainWindow.setFound, MainWindow.SearchArrowsManager, MainWindow.writeStartup,
    // MainWindow.updateChooseDictFilePOP.
    virtual void setFound(int displayed, int really) = 0;
    virtual void SearchArrowsManager(bool show) = 0;
    virtual void writeStartup() = 0;
    virtual void updateChooseDictFilePOP() = 0;

    // Starts MainWindow.theSearchTHREAD.
    virtual void runSearchThread() = 0;

    // The window that the progress sheet shows on.
    virtual QWidget* sheetParent() = 0;

    // Sets MainWindow.SpeechVoice, the channel that speaks for the window (none without speech);
    // a window that does not speak ignores it.
    virtual void setSpeechVoice(std::shared_ptr<SpeechChannelMBS> channel) {}
};
