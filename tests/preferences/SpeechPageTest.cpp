// The Speech page: the voice list, the rate slider and its tick marks, Try, Restore and OK.
#include "PreferencesFixture.h"

#include "platform/VoiceMBS.h"

#include <QFile>
#include <QListWidget>
#include <QSlider>

namespace {

class SpeechPageTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        startSpeech();
        openMainWindow();
    }
    SpeechMBS& speech() { return *app->theSpeech(); }
    // The main window's channel on voice n at a rate, and the stored number of the voice.
    void mainChannel(int n, double rate)
    {
        win->SpeechVoice = speech().Voice(n)->NewChannel();
        win->SpeechVoice->Rate = rate;
        prefs().setValue("VOICEindex", qint32(n));
    }
};

} // namespace

TEST_F(SpeechPageTest, TheListShowsEveryVoiceWithTheSavedOneSelectedAtTheTop)
{
    const int count = speech().VoiceCount();
    ASSERT_GT(count, 20);
    mainChannel(20, 200);
    PreferencesWD* w = openPreferences();
    ASSERT_EQ(w->SpeechVoicesLIST->count(), count);
    for (int n = 1; n <= count; ++n)
        EXPECT_EQ(w->SpeechVoicesLIST->item(n - 1)->text(), speech().Voice(n)->Name());
    EXPECT_TRUE(w->Button[1]->isEnabled());
    w->Button[1]->push();
    QApplication::processEvents();
    EXPECT_EQ(w->SpeechVoicesLIST->currentRow(), 19);
    EXPECT_EQ(w->SpeechVoicesLIST->indexAt(QPoint(2, 2)).row(), 19);

    // Restore lists each voice once with the saved voice selected, however often it is pressed.
    w->SpeechVoicesLIST->setCurrentRow(3);
    w->SpeechSpeedSLIDE->setValue(300);
    for (int k = 0; k < 3; ++k)
        w->RestoreButton->click();
    EXPECT_EQ(w->SpeechVoicesLIST->count(), count);
    EXPECT_EQ(w->SpeechVoicesLIST->currentRow(), 19);
    EXPECT_EQ(w->SpeechSpeedSLIDE->value(), 200);
    EXPECT_EQ(prefs().getIntValue("VOICEindex"), 20); // Restore stores nothing
}

TEST_F(SpeechPageTest, TheSliderShowsTheRateCutToAWholeNumberWithinItsLimits)
{
    const struct {
        double rate;
        int shown;
    } cases[] = {{180.7, 180}, {175, 175}, {350, 350}, {100, 175}, {451.9, 350}, {349.99, 349}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        mainChannel(1, c.rate);
        PreferencesWD* w = openPreferences();
        EXPECT_EQ(w->SpeechSpeedSLIDE->minimum(), 175);
        EXPECT_EQ(w->SpeechSpeedSLIDE->maximum(), 350);
        EXPECT_EQ(w->SpeechSpeedSLIDE->singleStep(), 1);
        EXPECT_EQ(w->SpeechSpeedSLIDE->pageStep(), 20);
        EXPECT_EQ(w->SpeechSpeedSLIDE->value(), c.shown);
        // OK stores what the slider shows, as a whole number.
        w->SaveBTN->click();
        ASSERT_TRUE(closedAgain());
        EXPECT_EQ(prefs().getVariantValue("VOICErate"), PrefsValue(qint32(c.shown)));
    }
}

TEST_F(SpeechPageTest, TheTickMarksStandEvery18PixelsFrom7To223)
{
    mainChannel(1, 175);
    PreferencesWD* w = openPreferences();
    w->Button[1]->push();
    const QImage marks = w->SpeechSpeedNOTCH->grab().toImage();
    const QRgb dark = w->palette().color(QPalette::Dark).rgb();
    QList<int> columns;
    for (int x = 0; x < marks.width(); ++x)
        if (marks.pixel(x, 4) == dark)
            columns << x;
    QList<int> expected;
    for (int x = 7; x <= 223; x += 18)
        expected << x;
    EXPECT_EQ(expected.size(), 13);
    EXPECT_EQ(columns, expected);
}

TEST_F(SpeechPageTest, OkStoresTheVoiceAndRateAndGivesTheMainWindowANewChannel)
{
    mainChannel(1, 175);
    const auto before = win->SpeechVoice;
    prefs().setValue("VOICErate", 175.0); // as the first run stores it
    PreferencesWD* w = openPreferences();
    w->Button[1]->push();
    w->SpeechVoicesLIST->setCurrentRow(4);
    w->SpeechSpeedSLIDE->setValue(260);
    // Changing the controls changes nothing else.
    EXPECT_EQ(win->SpeechVoice, before);
    EXPECT_EQ(prefs().getIntValue("VOICEindex"), 1);
    w->SaveBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(prefs().getVariantValue("VOICEindex"), PrefsValue(qint32(5)));
    EXPECT_EQ(prefs().getVariantValue("VOICErate"), PrefsValue(qint32(260)));
    ASSERT_NE(win->SpeechVoice, before);
    EXPECT_EQ(win->SpeechVoice->voice().Name(), speech().Voice(5)->Name());
    EXPECT_EQ(win->SpeechVoice->Rate, 260);
    QuorvelPrefs file(dataFolder.child("Preferences"), "684");
    EXPECT_EQ(file.getVariantValue("VOICErate"), PrefsValue(qint32(260)));
}

TEST_F(SpeechPageTest, CancelLeavesTheVoiceAndTheMainChannelAlone)
{
    mainChannel(2, 190);
    const auto before = win->SpeechVoice;
    PreferencesWD* w = openPreferences();
    w->SpeechVoicesLIST->setCurrentRow(6);
    w->SpeechSpeedSLIDE->setValue(300);
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(win->SpeechVoice, before);
    EXPECT_EQ(before->Rate, 190);
    EXPECT_EQ(prefs().getIntValue("VOICEindex"), 2);
}

TEST_F(SpeechPageTest, TrySpeaksTheGreetingOnItsOwnChannelAtTheSlidersRate)
{
    mainChannel(1, 175);
    const auto before = win->SpeechVoice;
    PreferencesWD* w = openPreferences();
    w->Button[1]->push();
    w->SpeechVoicesLIST->setCurrentRow(2);
    w->SpeechSpeedSLIDE->setValue(320);
    w->TryBTN->click();
    ASSERT_NE(w->TestVoice, nullptr);
    EXPECT_NE(w->TestVoice, win->SpeechVoice);
    EXPECT_EQ(w->TestVoice->voice().Name(), speech().Voice(3)->Name());
    EXPECT_EQ(w->TestVoice->Rate, 320);
    ASSERT_TRUE(testsupport::runUntil([&] { return w->TestVoice->SpeechBusy() == 0; }, 30000));
    EXPECT_GT(QFile(wav.filePath("speech.wav")).size(), 44);
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(win->SpeechVoice, before);
    EXPECT_EQ(prefs().getIntValue("VOICEindex"), 1);
    EXPECT_EQ(w->panelValue(), 1);
}

TEST_F(SpeechPageTest, AFailedTryAlertsDisablesTheSpeechPageAndShowsTheGeneralPage)
{
    mainChannel(1, 175);
    PreferencesWD* w = openPreferences();
    w->Button[1]->push();
    w->SpeechVoicesLIST->setCurrentRow(0);
    platform::setSpeechOutputFile(dir.filePath("no such folder/speech.wav"));
    w->TryBTN->click();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::Alert);
    EXPECT_EQ(dialogs.requests[0].message, "An error occured trying to speak the text.");
    EXPECT_EQ(dialogs.requests[0].informative, "");
    EXPECT_EQ(dialogs.requests[0].alertType, 0);
    EXPECT_EQ(dialogs.requests[0].buttonText, "");
    EXPECT_FALSE(w->Button[1]->isEnabled());
    EXPECT_EQ(w->panelValue(), 0);
    EXPECT_TRUE(w->Button[0]->selected);
    EXPECT_EQ(w->TestVoice, nullptr);
}

TEST_F(PreferencesFixture, WithoutSpeechTheSpeechButtonIsDisabledAndTheWindowStillOpensOnTheSavedPage)
{
    openMainWindow();
    prefs().setValue("LastPanel", qint32(1));
    PreferencesWD* w = openPreferences();
    EXPECT_FALSE(w->Button[1]->isEnabled());
    EXPECT_EQ(w->panelValue(), 1); // the saved page, empty
    EXPECT_EQ(w->SpeechVoicesLIST->count(), 0);
    // OK leaves the speech values alone.
    w->SaveBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(prefs().getVariantValue("VOICEindex"), PrefsValue(""));
}
