#pragma once
// The engine tests' stand-ins for the main window and the application object: a real window
// with real Qt controls behind MainWindowLink, and an AppLink over a real preferences store on a
// temporary file.

#include "core/AppLink.h"
#include "engine/MainWindowLink.h"
#include "engine/SearchThread.h"

#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>
#include <memory>

class AppTypeConst;
class QuorvelPrefs;

class TestWindow : public QWidget, public MainWindowLink {
public:
    explicit TestWindow(EIdb* db);
    ~TestWindow() override;

    EIdb* theDatabase() override { return db_; }
    QString FindWordFLD_Text() const override;
    void FindWordFLD_SetText(const QString& text) override;
    void FindWordFLD_SelectAll() override;
    bool MainFLD_HasText() const override;
    void MainFLD_SetAvoidClickWord(bool avoid) override { avoidClickWord = avoid; }
    void MainFLD_SetStyledText(const QByteArray& text1252, const QByteArray& styleTable) override;
    int kindOfSearchPOP_ListIndex() const override;
    void RecentsBTN_Add(const QString& text) override { recents.prepend(text); }
    void RecentsBTN_Clear() override { recents.clear(); }
    void setUndoDone(bool value) override { undoDone = value; }
    bool NuovaRicerca() const override { return nuovaRicerca; }
    void setFound(int displayed, int really) override;
    void SearchArrowsManager(bool show) override;
    void writeStartup() override { ++startupWrites; }
    // Notes the text of the progress sheet that calls it as it closes.
    void updateChooseDictFilePOP() override;
    void runSearchThread() override { theSearchTHREAD.Run(); }
    QWidget* sheetParent() override { return this; }

    void setKind(int row);
    // Types term, runs a lookup and waits for its end; false when it did not end in time.
    bool lookUp(const QString& term, int kind);

    QLineEdit* FindWordFLD;
    QTextEdit* MainFLD;
    QComboBox* kindOfSearchPOP;
    QLabel* FoundCounterTEXT;
    QLabel* WorkingARROWS;
    SearchThread theSearchTHREAD;

    QByteArray resultText; // as the lookup put it, Windows-1252
    QByteArray styleTable;
    QStringList recents;
    bool undoDone = true;
    bool nuovaRicerca = false;
    bool avoidClickWord = false;
    bool arrowsShown = false;
    int arrowsShownCount = 0;
    int foundDisplayed = -1, foundReally = -1;
    int startupWrites = 0;
    int dictChoiceRebuilds = 0;
    QStringList sheetTexts;
    int resultWrites = 0;

private:
    EIdb* db_;
};

// The application object of the engine tests: a preferences store on a temporary file, the
// build constants, and the alerts and quit requests recorded.
class TestApp : public AppLink {
public:
    TestApp();
    ~TestApp() override;
    QuorvelPrefs* prefs() override { return prefs_.get(); }
    const AppTypeConst& AppType() override;
    bool update510TMP() const override { return update510; }
    void showMessageBox(const QString& message, const QString& informative, int kind,
                        const QString& button) override;
    void quit() override { ++quits; }

    bool update510 = false;
    QStringList messages; // message, informative, kind and button joined by "|"
    int quits = 0;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QuorvelPrefs> prefs_;
    std::unique_ptr<AppTypeConst> appType_;
};
