/*
 * Runs the dictionary sheet from filling to answer. prompt builds one list row per name, with the
 * record ids in RecIDs in the same order, and ticks the rows found in Globals::seldict2. From then
 * on the check marks are the only state of the choice: clicks and the space bar reach
 * DictionariesLIST_CellClick through the event filter, and only OK turns the marks back into ids.
 * OK, Cancel and a plain close each tell the main window once, which answered_ ensures.
 */
#include "SelectDictionariesWD.h"

#include "MainWindow.h"

#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "engine/BooksTable.h"
#include "engine/EIdb.h"
#include "platform/FontNumbers.h"
#include "platform/Keyboard.h"
#include "platform/Thread.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// Rows are told apart by this text alone: a row that shows it is left unpainted and is refused by
// isBookRow.
const QString kDivider = QStringLiteral("-");

// DictionariesLIST_CellTextPaint: the divider's cell is drawn empty.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (index.data(Qt::DisplayRole).toString() == kDivider)
            return;
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

SelectDictionariesWD::SelectDictionariesWD()
{
    setWindowTitle(QStringLiteral("Select the Dictionaries"));
    setFixedSize(400, 300);
    const QFont system = platform::screenFont(QString(), 12);

    DictionariesLIST = new QListWidget(this);
    DictionariesLIST->setGeometry(20, 18, 260, 205);
    DictionariesLIST->setFont(system);
    DictionariesLIST->setItemDelegate(new CellPainter(DictionariesLIST));
    DictionariesLIST->setSelectionMode(QAbstractItemView::NoSelection);
    // Two filters are needed: Qt delivers the mouse events of a scrolling list to its viewport,
    // but the key events to the list itself.
    DictionariesLIST->viewport()->installEventFilter(this);
    DictionariesLIST->installEventFilter(this);

    SelectAllBTN = new QToolButton(this);
    SelectAllBTN->setText(QStringLiteral("All"));
    SelectAllBTN->setGeometry(300, 18, 80, 20);
    SelectAllBTN->setFont(system);
    connect(SelectAllBTN, &QToolButton::clicked, this, &SelectDictionariesWD::SelectAllBTN_Action);

    DeselectAllBTN = new QToolButton(this);
    DeselectAllBTN->setText(QStringLiteral("None"));
    DeselectAllBTN->setGeometry(300, 52, 80, 20);
    DeselectAllBTN->setFont(system);
    connect(DeselectAllBTN, &QToolButton::clicked, this, &SelectDictionariesWD::DeselectAllBTN_Action);

    Separator1 = new QFrame(this);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(20, 233, 360, 18);

    CancelBTN = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBTN->setGeometry(188, 260, 90, 20);
    // A dialog's push buttons are auto-default, so Cancel would otherwise take over the Return key
    // from OK while it has the focus.
    CancelBTN->setAutoDefault(false);
    connect(CancelBTN, &QPushButton::clicked, this, &SelectDictionariesWD::CancelBTN_Action);

    OkBTN = new QPushButton(QStringLiteral("OK"), this);
    OkBTN->setGeometry(290, 260, 90, 20);
    OkBTN->setDefault(true);
    connect(OkBTN, &QPushButton::clicked, this, &SelectDictionariesWD::OkBTN_Action);
}

// Needs a fresh instance: rows and nDics are added to what is there while RecIDs is replaced, so a
// second call would break the match between row numbers and ids.
void SelectDictionariesWD::prompt(MainWindow* win)
{
    QStringList names;
    QList<int> ids;
    win->theDatabase()->books->getList(names, ids);
    RecIDs.assign(ids.begin(), ids.end());
    for (const QString& name : names) {
        auto* row = new QListWidgetItem(DictionariesLIST);
        if (name == kDivider) {
            row->setText(kDivider);
            row->setFlags(Qt::ItemIsEnabled);
        } else {
            // Only the shown text differs here; the book is still identified by its id in RecIDs.
            row->setText(name.contains(QLatin1String("Abreviaturas"), Qt::CaseInsensitive)
                             ? QString::fromUtf8("Acrónimos y Abreviaturas")
                             : name);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
            ++nDics;
        }
        platform::yield();
    }

    const std::vector<int>& selection = Globals::seldict2->arr;
    // An empty selection stands for all dictionaries, so it has to appear as every book ticked,
    // not as none.
    if (selection.empty()) {
        setAllSelection(true);
    } else {
        for (const int id : selection) {
            for (int row = 0; row < int(RecIDs.size()); ++row) {
                platform::yield();
                if (RecIDs[std::size_t(row)] == id) {
                    setChecked(row, true);
                    break;
                }
            }
            platform::yield();
        }
    }
    OkBTN->setEnabled(true);

    myWin = win;
    // Setting a new parent hides a widget in Qt, so show has to come after this, and the modality
    // is set while the sheet is still hidden.
    setParent(win, Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
    DictionariesLIST->setFocus();
}

// Guards both the list and RecIDs, so a row that passes can index either. Row -1, which Qt gives
// when there is no current row, fails here.
bool SelectDictionariesWD::isBookRow(int row) const
{
    return row >= 0 && row < int(RecIDs.size()) && row < DictionariesLIST->count() &&
           DictionariesLIST->item(row)->text() != kDivider;
}

bool SelectDictionariesWD::checked(int row) const
{
    return isBookRow(row) && DictionariesLIST->item(row)->checkState() == Qt::Checked;
}

void SelectDictionariesWD::setChecked(int row, bool on)
{
    // Setting a check state on the divider would give it a check box, so it is passed over.
    if (isBookRow(row))
        DictionariesLIST->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void SelectDictionariesWD::setAllSelection(bool b)
{
    for (int row = 0; row < DictionariesLIST->count(); ++row)
        setChecked(row, b);
}

int SelectDictionariesWD::CountSelected() const
{
    int n = 0;
    for (int row = 0; row < DictionariesLIST->count(); ++row)
        n += checked(row) ? 1 : 0;
    return n;
}

void SelectDictionariesWD::DictionariesLIST_CellClick(int row, int)
{
    if (isBookRow(row)) {
        // The new mark is worked out from the clicked row before any row changes. With A ticked
        // and B not, an Option click on A unticks both, and one on B ticks both.
        if (platform::Keyboard::OptionKey())
            setAllSelection(!checked(row));
        else
            setChecked(row, !checked(row));
    }
    // OK needs at least one tick: with none it would store an empty list, which means all
    // dictionaries.
    OkBTN->setEnabled(CountSelected() > 0);
}

bool SelectDictionariesWD::eventFilter(QObject* watched, QEvent* event)
{
    // The list's clicks are the sheet's: the list neither selects a row nor ticks it itself.
    if (watched == DictionariesLIST->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex at = DictionariesLIST->indexAt(mouse->position().toPoint());
                if (at.isValid())
                    DictionariesLIST_CellClick(at.row(), 0);
            }
            // Every press is kept from the list, also with another button or on empty space. A
            // click therefore does not move the list's current row, which the space bar acts on.
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    // The space bar ticks the current row as a click does.
    if (watched == DictionariesLIST && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // The key goes no further, since the list would otherwise handle the space bar itself as
        // well. With no current row the check marks stay as they are.
        DictionariesLIST_CellClick(DictionariesLIST->currentRow(), 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SelectDictionariesWD::OkBTN_Action()
{
    std::vector<int>& selection = Globals::seldict2->arr;
    selection.clear();
    // Ids are stored only for a partial choice. With 5 books, 3 ticks store three ids in list
    // order, while 5 ticks skip the loop and leave the list empty.
    if (CountSelected() < nDics)
        for (int row = 0; row < DictionariesLIST->count(); ++row)
            if (checked(row))
                selection.push_back(RecIDs[std::size_t(row)]);
    // Set before close, because closeEvent would otherwise tell the main window a second time.
    answered_ = true;
    if (myWin)
        myWin->setChooseFileDictPopSelection();
    close();
}

void SelectDictionariesWD::CancelBTN_Action()
{
    // Globals::seldict2 has not been touched while the user ticked rows, so telling the main
    // window is enough to bring the old choice back.
    answered_ = true;
    if (myWin)
        myWin->setChooseFileDictPopSelection();
    close();
}

void SelectDictionariesWD::SelectAllBTN_Action()
{
    setAllSelection(true);
    // setAllSelection changes only the check marks, so both buttons that call it set the state of
    // OK themselves.
    OkBTN->setEnabled(true);
}

void SelectDictionariesWD::DeselectAllBTN_Action()
{
    setAllSelection(false);
    OkBTN->setEnabled(false);
}

// Escape arrives here too, since reject calls close. The exchange also marks the sheet as
// answered, so a further close event does not notify again.
void SelectDictionariesWD::closeEvent(QCloseEvent* event)
{
    // Closed without OK or Cancel: as Cancel, the choice shows the selection again.
    if (!std::exchange(answered_, true) && myWin)
        myWin->setChooseFileDictPopSelection();
    event->accept();
}
