// The Preferences window: opening, pages, the General page, Restore, Cancel and OK.
#include "PreferencesFixture.h"

#include "preferences/AccKeyActionStaticText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// The installed families as the font list must hold them: byte-wise sorted, each once.
QStringList sortedFamilies()
{
    QStringList names = QFontDatabase::families();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    names.removeDuplicates();
    return names;
}

QStringList rows(const QComboBox* menu)
{
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i)
        texts << menu->itemText(i);
    return texts;
}

} // namespace

TEST_F(PreferencesFixture, TheCommandOpensTheWindowModallyOnTheLastPageAndReturnsWhenItCloses)
{
    openMainWindow();
    app->bindMenuHandlers();
    app->menuBar().runEnablingPass();
    EXPECT_TRUE(app->menuBar().item("MENUEditPreferences")->Enabled());

    // First opening with an empty store: the General page, under the application's name.
    QString title;
    int shown = -1;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        PreferencesWD* w = SharedWindow<PreferencesWD>::instanceIfOpen();
        ASSERT_NE(w, nullptr);
        title = w->windowTitle();
        shown = w->panelValue();
        modal = w->isModal();
        w->Button[2]->push();
        w->SaveBTN->click();
    });
    EXPECT_TRUE(app->menuBar().choose("MENUEditPreferences"));
    EXPECT_EQ(title, app->AppType().ApplicationName + " Preferences");
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(modal);
    EXPECT_EQ(prefs().getIntValue("LastPanel"), 2);

    // The next opening shows the page of the last OK; Cancel stores nothing of the page.
    QTimer::singleShot(0, [&] {
        PreferencesWD* w = SharedWindow<PreferencesWD>::instanceIfOpen();
        ASSERT_NE(w, nullptr);
        shown = w->panelValue();
        EXPECT_TRUE(w->Button[2]->selected);
        EXPECT_FALSE(w->Button[0]->selected);
        w->Button[1]->push();
        w->CancelBTN->click();
    });
    EXPECT_TRUE(app->menuBar().choose("MENUEditPreferences"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(prefs().getIntValue("LastPanel"), 2);
}

TEST_F(PreferencesFixture, AStoredPageOutsideTheThreeOpensTheGeneralPage)
{
    for (qint32 stored : {-1, 3, 99}) {
        SCOPED_TRACE(stored);
        prefs().setValue("LastPanel", stored);
        PreferencesWD* w = openPreferences();
        EXPECT_EQ(w->panelValue(), 0);
        EXPECT_TRUE(w->Button[0]->selected);
        w->CancelBTN->click();
        ASSERT_TRUE(closedAgain());
    }
}

TEST_F(PreferencesFixture, TheWindowHasItsSizeAndControlsInTheirPlaces)
{
    PreferencesWD* w = openPreferences();
    EXPECT_EQ(w->size(), QSize(643, 383));
    EXPECT_EQ(w->Panel->geometry(), QRect(0, 78, 642, 250));
    // Window coordinates, whichever page holds the control.
    const auto at = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
    EXPECT_EQ(at(w->FontsPOPUP), QRect(273, 112, 131, 19));
    EXPECT_EQ(at(w->SizePOPUP), QRect(273, 144, 76, 20));
    EXPECT_EQ(at(w->SpeechSpeedSLIDE), QRect(321, 195, 230, 16));
    EXPECT_EQ(at(w->SpeechSpeedNOTCH), QRect(321, 219, 230, 8));
    EXPECT_EQ(at(w->CheckBTN), QRect(128, 219, 153, 29));
    EXPECT_EQ(at(w->LastCheckTEXT), QRect(300, 219, 210, 51));
    EXPECT_EQ(at(w->SaveBTN), QRect(542, 351, 80, 20));
    // The page buttons keep their widths and stay packed.
    EXPECT_EQ(w->Button[0]->geometry(), QRect(0, 0, 82, 71));
    EXPECT_EQ(w->Button[1]->geometry(), QRect(82, 0, 78, 71));
    EXPECT_EQ(w->Button[2]->geometry(), QRect(160, 0, 78, 71));
    // Each control on its page.
    EXPECT_EQ(w->FontsPOPUP->parentWidget(), w->page[0]);
    EXPECT_EQ(w->SpeechVoicesLIST->parentWidget(), w->page[1]);
    EXPECT_EQ(w->AllowCHK->parentWidget(), w->page[2]);
    EXPECT_EQ(w->RestoreButton->parentWidget(), w);
    EXPECT_EQ(w->RestoreButton->text(), "Restore Initial Settings");
    EXPECT_EQ(w->AccKeyTEXT[0]->caption(), "Show &text as:");
    EXPECT_EQ(w->AccKeyTEXT[1]->caption(), "&Size:");
    EXPECT_TRUE(w->SaveBTN->isDefault());
    // Switching pages keeps Restore on every page.
    for (int k : {1, 2, 0}) {
        w->Button[k]->push();
        EXPECT_EQ(w->panelValue(), k);
        EXPECT_TRUE(w->RestoreButton->isVisible());
    }
}

TEST_F(PreferencesFixture, TheFontListHoldsTheInstalledFontsSortedAndSelectsTheStoredFontAndSize)
{
    const QStringList installed = sortedFamilies();
    ASSERT_GE(installed.size(), 2);
    const QString chosen = installed.contains("DejaVu Sans Mono") ? QString("DejaVu Sans Mono") : installed.last();
    prefs().setValue("MainWDTextFont", chosen);
    prefs().setValue("MainWDTextSize", qint32(24));

    PreferencesWD* w = openPreferences();
    EXPECT_EQ(rows(w->FontsPOPUP), installed);
    EXPECT_EQ(rows(w->SizePOPUP), QStringList({"8", "9", "10", "12", "13", "14", "16", "18", "24", "36"}));
    EXPECT_EQ(w->FontsPOPUP->currentText(), chosen);
    EXPECT_EQ(w->SizePOPUP->currentText(), "24");
    // The preview writes the font's name in that font and size.
    QLabel* preview = w->PreviewTEXT[0];
    EXPECT_EQ(preview->text(), chosen);
    EXPECT_EQ(QFontInfo(preview->font()).family(), chosen);
    EXPECT_EQ(preview->font().pixelSize(), 24);

    // Changing the rows changes the preview only.
    w->FontsPOPUP->setCurrentIndex(0);
    w->SizePOPUP->setCurrentText("9");
    EXPECT_EQ(preview->text(), installed.first());
    EXPECT_EQ(preview->font().pixelSize(), 9);
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), chosen);
    EXPECT_EQ(prefs().getIntValue("MainWDTextSize"), 24);

    // Switching pages does not fill the list again.
    w->FontsPOPUP->addItem("zzz extra");
    w->Button[1]->push();
    w->Button[0]->push();
    EXPECT_EQ(w->FontsPOPUP->count(), installed.size() + 1);
}

TEST_F(PreferencesFixture, TheFillListsNamesThatDifferInCaseAndANameReportedTwiceOnce)
{
    PreferencesWD* w = openPreferences();
    w->FontsPOPUP->clear();
    w->fillFontList({"Times", "courier", "Courier", "Times", "arial", "Courier"});
    EXPECT_EQ(rows(w->FontsPOPUP), QStringList({"Courier", "Times", "arial", "courier"}));
    EXPECT_EQ(w->FontsPOPUP->currentIndex(), -1);
}

TEST_F(PreferencesFixture, AStoredSizeOutsideTheRowsSelectsNoRowAndOkStoresZero)
{
    openMainWindow();
    prefs().setValue("MainWDTextFont", "DejaVu Sans");
    prefs().setValue("MainWDTextSize", qint32(11));
    PreferencesWD* w = openPreferences();
    EXPECT_EQ(w->SizePOPUP->currentIndex(), -1);
    // The preview keeps the standard size.
    EXPECT_EQ(QFontInfo(w->PreviewTEXT[0]->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
    w->SaveBTN->click();
    EXPECT_EQ(prefs().getVariantValue("MainWDTextSize"), PrefsValue(qint32(0)));
}

// Baskerville, the first-run font, is not installed here: it is kept as stored and an installed
// book serif draws it, in the results and in the Preferences window.
TEST_F(PreferencesFixture, AMissingStoredFontIsReplacedByBaskervilleWhichAnInstalledSerifDraws)
{
    ASSERT_FALSE(QFontDatabase::families().contains("Baskerville", Qt::CaseInsensitive));
    const QString serif = platform::bookFontFamily("Baskerville");
    ASSERT_FALSE(serif.isEmpty());

    storeFirstRunValues();
    openMainWindow();
    win->FindWordFLD->setText("apple");
    win->FindBTN->click();
    waitIdle();
    EXPECT_EQ(resultsFamily(), serif);
    EXPECT_EQ(resultsPixelSize(), 16);

    // A font that is not installed: the store gets "Baskerville" at once, and the list shows the
    // serif that draws it.
    prefs().setValue("MainWDTextFont", "No Such Font Anywhere");
    PreferencesWD* w = openPreferences();
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(w->FontsPOPUP->currentText(), serif);
    EXPECT_EQ(QFontInfo(w->PreviewTEXT[0]->font()).family(), serif);
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(prefs().getIntValue("MainWDTextSize"), 16);
}

TEST_F(PreferencesFixture, RestoreOnTheGeneralPageStoresBaskervilleAnd16AtOnceAndCancelKeepsThem)
{
    openMainWindow();
    QStringList themes;
    app->hooks.refreshToolbarTheme = [&](const QString& id) { themes << id; };
    prefs().setValue("MainWDTextFont", "DejaVu Sans Mono");
    prefs().setValue("MainWDTextSize", qint32(9));
    PreferencesWD* w = openPreferences();
    const int fonts = w->FontsPOPUP->count();
    for (int twice = 0; twice < 2; ++twice)
        w->RestoreButton->click();
    EXPECT_EQ(themes, QStringList({"", ""}));
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(prefs().getVariantValue("MainWDTextSize"), PrefsValue(qint32(16)));
    EXPECT_EQ(w->FontsPOPUP->count(), fonts); // filled anew, each font once
    EXPECT_EQ(w->FontsPOPUP->currentText(), platform::bookFontFamily("Baskerville"));
    EXPECT_EQ(w->SizePOPUP->currentText(), "16");
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(prefs().getIntValue("MainWDTextSize"), 16);
    EXPECT_FALSE(dataFolder.child("Preferences").exists()); // Cancel writes nothing

    // The next search uses them.
    win->FindWordFLD->setText("pear");
    win->FindBTN->click();
    waitIdle();
    EXPECT_EQ(resultsFamily(), platform::bookFontFamily("Baskerville"));
    EXPECT_EQ(resultsPixelSize(), 16);
}

TEST_F(PreferencesFixture, CancelStoresNothingAndLeavesTheResultsAlone)
{
    storeFirstRunValues();
    openMainWindow();
    win->FindWordFLD->setText("apple");
    win->FindBTN->click();
    waitIdle();
    const QString before = win->MainFLD->toHtml();

    PreferencesWD* w = openPreferences();
    w->FontsPOPUP->setCurrentText("DejaVu Sans Mono");
    w->SizePOPUP->setCurrentText("36");
    w->AllowCHK->setChecked(false);
    w->Button[2]->push();
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());
    waitIdle();
    EXPECT_EQ(win->MainFLD->toHtml(), before);
    EXPECT_EQ(prefs().getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_TRUE(prefs().getBoolValue("AutoCheckForUpdates"));
    EXPECT_EQ(prefs().getVariantValue("LastPanel"), PrefsValue(""));
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeOff);
    EXPECT_FALSE(dataFolder.child("Preferences").exists());
}

TEST_F(PreferencesFixture, OkStoresWritesTheFileAtOnceAndShowsTheResultsInTheNewFont)
{
    storeFirstRunValues();
    openMainWindow();
    win->FindWordFLD->setText("pear");
    win->FindBTN->click();
    waitIdle();
    ASSERT_FALSE(dataFolder.child("Preferences").exists());

    PreferencesWD* w = openPreferences();
    w->FontsPOPUP->setCurrentText("DejaVu Sans Mono");
    w->SizePOPUP->setCurrentText("24");
    w->Button[2]->push();
    w->AllowCHK->setChecked(false);
    w->SaveBTN->click();
    ASSERT_TRUE(closedAgain());

    // The file holds the values at once.
    {
        QuorvelPrefs file(dataFolder.child("Preferences"), "684");
        EXPECT_EQ(file.getStrValue("MainWDTextFont"), "DejaVu Sans Mono");
        EXPECT_EQ(file.getVariantValue("MainWDTextSize"), PrefsValue(qint32(24)));
        EXPECT_EQ(file.getVariantValue("LastPanel"), PrefsValue(qint32(2)));
        EXPECT_EQ(file.getVariantValue("AutoCheckForUpdates"), PrefsValue(false));
    }
    EXPECT_FALSE(prefs().changed());
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeOff);

    // The main window searched again, in the new font.
    waitIdle();
    EXPECT_EQ(resultsFamily(), "DejaVu Sans Mono");
    EXPECT_EQ(resultsPixelSize(), 24);
    EXPECT_EQ(win->FindWordFLD->text(), "pear");
}

TEST_F(PreferencesFixture, OkWithAnEmptySearchFieldSearchesTheDefaultWord)
{
    storeFirstRunValues();
    openMainWindow();
    win->FindWordFLD->setText("");
    PreferencesWD* w = openPreferences();
    w->SaveBTN->click();
    waitIdle();
    EXPECT_EQ(win->FindWordFLD->text(), "apple");
    EXPECT_TRUE(win->MainFLD->toPlainText().contains("manzana"));
}

TEST_F(PreferencesFixture, TheLabelsAcceleratorKeysFocusTheirPopUps)
{
    PreferencesWD* w = openPreferences();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(testsupport::runUntil([&] { return w->isActiveWindow(); }));
    w->SaveBTN->setFocus();
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(w->FontsPOPUP->hasFocus());
    QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(w->SizePOPUP->hasFocus());
    // On another page the labels are hidden and their keys do nothing.
    w->Button[2]->push();
    w->AllowCHK->setFocus();
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(w->AllowCHK->hasFocus());
}

TEST_F(PreferencesFixture, OkThatCannotWriteTheFileSaysSoAndKeepsTheValuesInTheStore)
{
    // A folder where the file should be: the file cannot be replaced.
    dataFolder.child("Preferences").createAsFolder();
    PreferencesWD* w = openPreferences();
    w->SizePOPUP->setCurrentText("18");
    w->SaveBTN->click();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].message, "The preferences could not be written.");
    EXPECT_EQ(dialogs.requests[0].alertType, 0);
    EXPECT_TRUE(closedAgain());
    EXPECT_EQ(prefs().getIntValue("MainWDTextSize"), 18);
    EXPECT_TRUE(prefs().changed());
}
