#pragma once
// The dictionary selection sheet: a check list of the books over the main window, where the
// user ticks the books to search. OK stores their record ids in Globals::seldict2 (in place;
// empty when every book is ticked, which means all dictionaries, also those imported later) and
// the dictionary choice shows the new selection; Cancel (or Escape, or closing the sheet) keeps
// the selection. A click on a book with the Option key (Alt) held gives every book the opposite
// of that book's check mark.
//
// A window-modal dialog on the main window, shown without a nested event loop. One shared
// instance (SharedWindow<SelectDictionariesWD>), gone when it closes: each prompt starts empty.

#include <QDialog>
#include <vector>

class MainWindow;
class QFrame;
class QListWidget;
class QPushButton;
class QToolButton;

class SelectDictionariesWD : public QDialog {
    Q_OBJECT
public:
    SelectDictionariesWD();

    // Fills the list from win's database, ticks the selected books and shows the sheet on win.
    void prompt(MainWindow* win);
    // Gives every book row the check mark b (the divider row has none).
    void setAllSelection(bool b);
    int CountSelected() const;

    MainWindow* myWin = nullptr;
    std::vector<int> RecIDs; // the book record id of each row; -1 on the divider
    int nDics = 0;           // the rows that are books

    QListWidget* DictionariesLIST = nullptr;
    QToolButton* SelectAllBTN = nullptr;
    QToolButton* DeselectAllBTN = nullptr;
    QFrame* Separator1 = nullptr;
    QPushButton* CancelBTN = nullptr;
    QPushButton* OkBTN = nullptr;

    // Handlers.
    void DictionariesLIST_CellClick(int row, int column);
    void OkBTN_Action();
    void CancelBTN_Action();
    void SelectAllBTN_Action();
    void DeselectAllBTN_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { close(); }
    void closeEvent(QCloseEvent* event) override;

private:
    bool isBookRow(int row) const;
    bool checked(int row) const;
    void setChecked(int row, bool on);

    bool answered_ = false; // OK or Cancel ran
};
