#pragma once
// The main window: the toolbar strip with the found counter, the search row (kind of search,
// search field, dictionary choice, Find button, busy indicator), the styled result field and the
// abbreviation panel. The one document window of the application; closing it quits.
//
// Geometry is that of the window's content, below the menu bar that Linux puts in the window
// (the menu bar counts with the window's frame, as the Mac's menu bar lies outside the window):
// its "height" and "width" are the content's, and the stored bounds ("WINleft", "WINtop",
// "WINwidth", "WINheight") are the content's rectangle on the screen; "MainWDHeight" is that
// height without the toolbar strip's.
// Controls keep the places of the design and follow the window's width by their anchors; the
// Resized handler fits the result field and the panel to its height.
//
// The engine fills the controls through MainWindowLink; the menu bar reaches the window's menu
// handlers through MenuCommandTarget.

#include "engine/MainWindowLink.h"
#include "platform/MenuBar.h"
#include "platform/VirtualVolume.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <vector>

class ChasingArrows;
class DisclosureTriangle;
class EIdb;
class ESToolbarButton;
class ESToolbarController;
class ESToolbarEndcap;
class ESToolbarItem;
class ESToolbarSeparator;
class FolderItem;
class QComboBox;
class QLabel;
class QPushButton;
class RecentButton;
class SafePopupMenu;
class SearchThread;
class SelectAllEditField;
class SpeechChannelMBS;
class Select_Clicked_Word;
class WindowToolbarButton;

class MainWindow : public QMainWindow, public MainWindowLink, public MenuCommandTarget {
    Q_OBJECT
public:
    // Makes the window and runs its whole set-up (controls, their Open handlers, the window's
    // Open handler); an exception of the Open handler is logged as "Window1.Open" and passed on.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The design's fixed sizes.
    static constexpr int DesignWidth = 619;
    static constexpr int PanelHeight = 60; // AbbreviationsTEXT(0)'s height + 5
    static const QString StartupFileName;
    static const QString DatabaseFileName;

    // Properties.
    bool undoDone = false;
    QString searchedString;
    bool IsWindowToExpand = false;
    int FoundDisplayed = 0;
    int FoundReally = 0;
    bool NoChooseDictPOPTriggerActions = false;
    std::shared_ptr<SpeechChannelMBS> SpeechVoice; // none while speech is unavailable
    bool wasSpeechEnabled = false;
    bool showAbbreviations = false;
    QString theAbbreviations;
    bool NuovaRicercaFlag = false; // MainWindow.NuovaRicerca

    // Controls, in creation order.
    ESToolbarController* ToolbarControl = nullptr;
    QWidget* controlGROUP = nullptr;
    QLabel* FoundCounterTEXT = nullptr;
    std::array<QLabel*, 4> AbbreviationsTEXT{};
    SelectAllEditField* FindWordFLD = nullptr;
    QComboBox* kindOfSearchPOP = nullptr;
    Select_Clicked_Word* MainFLD = nullptr;
    SafePopupMenu* chooseDictFilePOP = nullptr;
    std::array<QLabel*, 2> text{};
    DisclosureTriangle* AbbreviationsTRIANGLE = nullptr;
    ChasingArrows* WorkingARROWS = nullptr;
    QPushButton* FindBTN = nullptr;
    SearchThread* theSearchTHREAD = nullptr;
    ESToolbarSeparator* theSeparator = nullptr;
    ESToolbarButton* SpeakBTN = nullptr;
    ESToolbarButton* ExpandCollapseBTN = nullptr;
    ESToolbarButton* PrintBTN = nullptr;
    RecentButton* RecentsBTN = nullptr;
    ESToolbarButton* FindClipboardBTN = nullptr;
    ESToolbarEndcap* ToolbarEnd = nullptr;
    // In place of the title bar's toolbar button: a toggle at the right end of the menu bar.
    WindowToolbarButton* CarbonWindowsEvents = nullptr;

    // Printing and page setup: the results printed page by page; the page setup kept in the
    // preferences ("PageSetupSettings").
    void menuPrint();
    void menuPageSetup();

    // Find in Field: finds s in the results from the selection's start and selects it; the
    // dialog that asks for the text.
    void findField(const QString& s);
    void openFindFieldWindow();

    // Speaks the text selected in the results, or else the search field's text.
    void doSpeakText();
    // Looks up the first 30 characters of the text on the clipboard.
    void doSearchClipboard();
    // Whether speaking is offered: the Speak button's state, which the Speak command follows; a
    // failed Speak turns it off for the rest of the run.
    bool isSpeakEnabled() const;
    void setSpeakEnabled(bool enabled);

    // The startup-settings file, whole and by entry.
    void writeStartup() override;
    void loadStartup();
    void writeStartup_Found(const VirtualVolume::Item& item);
    void writeStartup_MainFLD(const VirtualVolume::Item& folder);
    void writeStartup_Recents(const VirtualVolume::Item& item);
    void loadStartup_Found(const VirtualVolume::Item& item);
    void loadStartup_MainFLD(const VirtualVolume::Item& folder);
    void loadStartup_Recents(const VirtualVolume::Item& item);

    // The lookup controls.
    void updateChooseDictFilePOP() override;
    void setChooseFileDictPopSelection();
    void SearchArrowsManager(bool visible) override;
    void setFound(int displayed, int really) override;

    // The abbreviation panel's part of the window's size.
    void CheckExpandCollapseStatus();
    void CheckMinSize();

    // The window's content size.
    int windowWidth() const;
    int windowHeight() const;
    void setWindowSize(int width, int height);
    void setWindowHeight(int height) { setWindowSize(windowWidth(), height); }
    // Sets the height as code on the Mac may, also below the minimum height, which the caller
    // then sets again (CheckMinSize).
    void setWindowHeightBelowMinimum(int height);

    // Handlers.
    void Activate();
    void Resized();
    void Deactivate();
    void EnableMenuItems() override;
    bool CancelClose();
    void Close();
    void Open();
    bool MenuFilePageSetup_Action();
    bool MenuFilePrint_Action();
    bool MenuEditUndo_Action();
    bool MenuEditFind_Action();
    bool MenuEditFindAgain_Action();
    bool MenuFileClose_Action();
    bool MenuFileVisitUs_Action();
    bool MENURecentsRecentItem_Action(int index);
    bool MENURecentsClearRecents_Action();
    bool MENUEditSpeak_Action();
    bool MENUEditFindClipboard_Action();
    void ToolbarControl_ToolbarHidden(bool hidden, int height);
    void ToolbarControl_ViewChanged(int height);
    bool CarbonWindowsEvents_WindowToolbarButtonClicked();
    bool controlGROUP_MouseDown(bool contextualClick);
    void AbbreviationsTEXT_Open(int index);
    void kindOfSearchPOP_Open();
    void chooseDictFilePOP_Change();
    void AbbreviationsTRIANGLE_Open();
    void AbbreviationsTRIANGLE_Action();
    void FindBTN_Action();
    void theSeparator_Open();
    void SpeakBTN_Open();
    void SpeakBTN_Action();
    void ExpandCollapseBTN_Open();
    void ExpandCollapseBTN_Action();
    void PrintBTN_Open();
    void PrintBTN_Action();
    void RecentsBTN_LaunchSearch(const QString& text);
    void RecentsBTN_Open();
    void FindClipboardBTN_Open();
    void FindClipboardBTN_Action();
    void MainFLD_WordSelected(const QString& word, bool lookUp);

    // MainWindowLink.
    EIdb* theDatabase() override { return database_.get(); }
    QString FindWordFLD_Text() const override;
    void FindWordFLD_SetText(const QString& text) override;
    void FindWordFLD_SelectAll() override;
    bool MainFLD_HasText() const override;
    void MainFLD_SetAvoidClickWord(bool avoid) override;
    void MainFLD_SetStyledText(const QByteArray& text1252, const QByteArray& styleTable) override;
    int kindOfSearchPOP_ListIndex() const override;
    void RecentsBTN_Add(const QString& text) override;
    void RecentsBTN_Clear() override;
    void setUndoDone(bool value) override { undoDone = value; }
    bool NuovaRicerca() const override { return NuovaRicercaFlag; }
    void runSearchThread() override;
    QWidget* sheetParent() override { return this; }
    void setSpeechVoice(std::shared_ptr<SpeechChannelMBS> channel) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control that keeps its distance to the right edge of its parent, and to the left edge too
    // when left is set (it widens with its parent).
    struct Anchor {
        QWidget* widget;
        int designLeft;
        int designWidth;
        int parentDesignWidth;
        bool left;
    };

    void createControls();
    void installMenuHandlers();
    // Places a control by the design's window coordinates and records its anchors.
    void place(QWidget* w, QWidget* parent, int left, int top, int width, int height,
               bool anchorLeft, bool anchorRight);
    void applyAnchors();
    // Puts a control of controlGROUP at a top given in window coordinates.
    void setWindowTop(QWidget* groupChild, int top);
    void openDatabase(const FolderItem& file);
    // Gives a toolbar item its place, its icon with the mask icon 1000 above it, and its caption.
    void setUpToolbarItem(ESToolbarItem* item, int index, int icon, const QString& caption);
    // Selects the first occurrence of s in the results from position from (counted from 0) and
    // focuses the results; beeps when there is none.
    void selectFound(const QString& s, int from);
    FolderItem startupFile() const;

    QWidget* content_ = nullptr;
    std::vector<Anchor> anchors_;
    std::unique_ptr<EIdb> database_;
    bool closing_ = false;
};
