#pragma once
// The Preferences window: a modal dialog of 643 x 383 pixels whose band of page buttons chooses
// one of three pages: General (the results' font and size, with a preview), Speech (voice and
// speaking rate, with a trial) and Updates (the automatic update checks and a manual check).
// Under the pages stand "Restore Initial Settings" (acts on the page shown), "Cancel" and "OK".
//
// Every opening builds a new window (the one shared instance, SharedWindow): the controls in a
// fixed order, the label bindings, the controls' Open handlers (the General page is selected,
// which fills the font list), then the window's Open handler (title, speech page, the page of
// the last OK). Each activation refreshes the Updates page from the store.
//
// What takes effect when: changing a control changes only the window (the preview, the box);
// Restore on the General page stores "Baskerville" and 16 at once, on the Speech page it shows
// the saved voice and the main window's rate again, on the Updates page it ticks the box and
// sets the scheduler repeating at once; OK stores everything, writes the preferences file at
// once, gives the main window a new speech channel and searches again in the new font; Cancel
// closes and stores nothing.
//
// Fonts: "System" is the application's font; Mac families go through platform::screenFont like
// the rest of the program (Lucida Grande and Geneva fall back to the system's sans).

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class AccKeyActionStaticText;
class ChasingArrows;
class LabelForFocusObjBind;
class MainWindow;
class PrefBackground;
class PrefButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class SpeechChannelMBS;
class VersionCheckClass;

class PreferencesWD : public QDialog {
    Q_OBJECT
public:
    PreferencesWD();
    ~PreferencesWD() override;

    static constexpr int DesignWidth = 643;
    static constexpr int DesignHeight = 383;
    static constexpr int PanelTop = 78;

    // The Preferences command: shows the shared instance modally (a new one when none is open)
    // and returns when it has closed; while one is open it is brought to the front.
    static void showPreferences();
    // Shows this window modally; returns when it has closed.
    void ShowModal();

    // The trial's speech channel; none before a trial and after a failed one.
    std::shared_ptr<SpeechChannelMBS> TestVoice;

    // Methods.
    void RefreshControls();
    void LoadInitialSpeechPref();
    // Pushes the page button of page and shows the window modally.
    void showWithPanel(int page);
    void UpdateTextPreview();

    // Handlers.
    void Activate();
    void Open();
    void Panel_Open();
    void Panel_Change();
    void CheckBTN_Action();
    void RestoreButton_Open();
    void RestoreButton_Action();
    void CancelBTN_Action();
    void SaveBTN_Action();
    void UpdateCheck_CallUpdateAvailable();
    void UpdateCheck_CallError(int code);
    void Button_Open(int index);
    void Button_Action(int index);
    void SpeechSpeedNOTCH_Paint(QPainter& g);
    void TryBTN_Action();
    void FontsPOPUP_Change();
    void SizePOPUP_Change();
    void PreviewRECT_Open();

    // The page panel's value: the page shown; setting it (also to the page shown) raises
    // Panel_Change.
    int panelValue() const;
    void setPanelValue(int page);

    // Puts the font names into the empty font list by sorted insertion (no name twice), giving
    // way to the scheduler once per name.
    void fillFontList(const QStringList& names);

    // The status line's text for a check's outcome code (without "Status: ").
    static QString outcomeText(int code);

    // Controls, in creation order.
    QStackedWidget* Panel = nullptr;
    QPushButton* CheckBTN = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* CancelBTN = nullptr;
    QPushButton* SaveBTN = nullptr;
    QLabel* LastCheckTEXT = nullptr;
    ChasingArrows* ChasingArrows1 = nullptr;
    QCheckBox* AllowCHK = nullptr;
    std::array<QLabel*, 3> text{};
    std::unique_ptr<VersionCheckClass> UpdateCheck; // the manual check, reused
    QListWidget* SpeechVoicesLIST = nullptr;
    QSlider* SpeechSpeedSLIDE = nullptr;
    PrefBackground* Background = nullptr;
    std::array<PrefButton*, 3> Button{};
    QWidget* SpeechSpeedNOTCH = nullptr;
    QFrame* Separator1 = nullptr;
    QPushButton* TryBTN = nullptr;
    QComboBox* FontsPOPUP = nullptr;
    QComboBox* SizePOPUP = nullptr;
    std::array<QFrame*, 1> PreviewRECT{};
    std::array<QLabel*, 1> PreviewTEXT{};
    std::array<AccKeyActionStaticText*, 2> AccKeyTEXT{};

    // The page widgets of Panel (0 General, 1 Speech, 2 Updates).
    std::array<QWidget*, 3> page{};

signals:
    // The window has closed (OK, Cancel, or the window's close box, which counts as Cancel).
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void createControls();
    void bindLabels();
    void runOpenHandlers();
    // Places a control by the window's coordinates: on a page of Panel, or on the window.
    void place(QWidget* w, int pageIndex, int left, int top, int width, int height);
    void setChecking(bool checking);
    void closeWindow();
    MainWindow* mainWindow() const;

    std::array<std::shared_ptr<LabelForFocusObjBind>, 2> binders_;
    bool opened_ = false;
    bool checking_ = false; // a manual check runs
};
