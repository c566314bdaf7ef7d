// The update dialog and the disable notice: plain text whatever the version file holds, the
// addresses Download opens, the keys, Disable and Enable Checking, and the blinking icon.
#include "UpdateTestSupport.h"
#include "common/TestSupport.h"
#include "core/QuorvelPrefs.h"
#include "platform/SharedWindow.h"
#include "update/Cron.h"
#include "update/VersionCheckDisableWD.h"
#include "update/VersionCheckResultsWD.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// Adds to the shared fixture the two settings that Disable Checking and Enable Checking act on:
// the AutoCheckForUpdates preference and the mode of App.CheckTimer. Both start switched on, so a
// test that finds either of them off knows that a button did it.
class DialogTest : public UpdateAppTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, as it creates app and its preferences.
        UpdateAppTest::SetUp();
        // A period of 60000 ms outlasts these tests, so the timer starts no check here; only its
        // mode is looked at.
        app->CheckTimer = std::make_shared<Cron>(60000);
        app->CheckTimer->setMode(Timer::ModeMultiple);
        app->prefs()->setValue(QStringLiteral("AutoCheckForUpdates"), true);
    }
    bool autoChecks() const { return app->prefs()->getBoolValue(QStringLiteral("AutoCheckForUpdates")); }
};

TEST_F(DialogTest, ShowsTheTitleAndTextAsPlainText)
{
    // Markup in the title shows the difference: a label left to detect rich text would render the
    // bold tag and try to load the image, while a plain one returns the string unchanged.
    const QString title = QStringLiteral("<b>Version 6</b> <img src=\"file:///etc/passwd\">");
    // The four line breaks are each of a different kind: CR LF, CR, LF CR and LF. Each has to
    // count as one break, which gives the five blocks expected below; LF CR taken as two breaks
    // would give six.
    const QString text = QStringLiteral("<a href=\"file:///\">click</a>\r\nline 2\rline 3\n\rline 4\nend");
    bool seen = false;
    // The handler has to be registered before the dialog is constructed, because the constructor
    // returns only once the dialog is closed. The poll timer of whenShown fires inside the
    // dialog's own event loop and must close it, or the test would hang.
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* d) {
        seen = true;
        EXPECT_EQ(d->UpdateLABEL->textFormat(), Qt::PlainText);
        EXPECT_EQ(d->UpdateLABEL->text(), title);
        EXPECT_EQ(d->UpdateTEXT->toPlainText(),
                  "<a href=\"file:///\">click</a>\nline 2\nline 3\nline 4\nend");
        EXPECT_EQ(d->UpdateTEXT->document()->blockCount(), 5);
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->size(), QSize(505, 348));
        d->VersChecResWDcancBTN->click();
    });
    VersionCheckResultsWD shown(QStringLiteral("https://example.org/"), title, text);
    // The expectations inside the handler count only if it ran, so this is checked separately.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(autoChecks()); // Later changes no setting
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeMultiple);
}

TEST_F(DialogTest, DownloadOpensOnlyAWebAddress)
{
    struct Case {
        const char* url;
        bool opens;
    };
    // The accepted addresses show that the scheme's case and surrounding blanks don't matter. The
    // refused ones cover other schemes, http without a host, an empty string and an address
    // without a scheme.
    const Case cases[] = {
        {"https://example.org/download?v=6", true},
        {"HTTP://example.org/", true},
        {"  http://example.org/get  ", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"quorvel-update://install", false},
        {"ftp://example.org/", false},
        {"http://", false},
        {"", false},
        {"example.org/download", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Both lists grow over the whole test, so they are emptied for each case to make the
        // counts below those of one dialog.
        opened.clear();
        dialogs.requests.clear();
        whenShown<VersionCheckResultsWD>([](VersionCheckResultsWD* d) { d->VersChecResWDokBTN->click(); });
        VersionCheckResultsWD shown(QString::fromUtf8(c.url), "Title", "Text");
        // The dialog closes in either case, also when the address was refused and an alert was
        // shown.
        EXPECT_FALSE(shown.isVisible());
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first(), QUrl(QString::fromUtf8(c.url).trimmed()));
            EXPECT_TRUE(dialogs.requests.isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(alerts(), QStringList{"The download address is not valid. | Please look for "
                                            "the new version on the maker's web site."});
            ASSERT_EQ(dialogs.requests.size(), 1);
            EXPECT_EQ(dialogs.requests.first().alertType, 1);
        }
    }
}

TEST_F(DialogTest, ReturnPressesDownloadAndEscapePressesLater)
{
    // The key goes to the dialog and not to a button, so this tests the dialog's own handling of
    // Return and Escape.
    whenShown<VersionCheckResultsWD>([](VersionCheckResultsWD* d) { QTest::keyClick(d, Qt::Key_Return); });
    { VersionCheckResultsWD shown("https://example.org/a", "T", "X"); }
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/a")});

    // The first half left one address in the list, which would make the check after Escape fail.
    opened.clear();
    whenShown<VersionCheckResultsWD>([](VersionCheckResultsWD* d) { QTest::keyClick(d, Qt::Key_Escape); });
    { VersionCheckResultsWD shown("https://example.org/b", "T", "X"); }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(autoChecks());
}

TEST_F(DialogTest, DisableCheckingThenOKKeepsTheChecksOff)
{
    bool noticeSeen = false;
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* d) {
        // The second handler is registered before the click that brings up the notice. It looks
        // for a modal window of its own class, so it can't mistake the results dialog for the
        // notice.
        whenShown<VersionCheckDisableWD>([&](VersionCheckDisableWD* notice) {
            noticeSeen = true;
            EXPECT_FALSE(d->isVisible()); // the dialog closed first
            // The checks are already off while the notice is still up, so OK only has to close it
            // and leave things as they are.
            EXPECT_FALSE(autoChecks());
            EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeOff);
            EXPECT_EQ(notice->VersCheckDisableWDInfo1TEXT->text(), "Version checking disabled.");
            EXPECT_EQ(notice->ersCheckDisableWDInfo2TEXT->text(),
                      "You can enable version checking at any time in the preferences.");
            QTest::keyClick(notice, Qt::Key_Return); // OK, the default button
        });
        d->VersChecResWDdisableBTN->click();
    });
    { VersionCheckResultsWD shown("https://example.org/", "T", "X"); }
    EXPECT_TRUE(noticeSeen); // the constructor returned only after the notice closed
    EXPECT_FALSE(autoChecks());
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeOff);
    EXPECT_TRUE(opened.isEmpty());
    // The notice is removed by a deferred delete, which would otherwise wait for the event loop.
    // Delivering it here lets the next line see that no shared instance is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SharedWindow<VersionCheckDisableWD>::instanceIfOpen(), nullptr);
}

TEST_F(DialogTest, DisableCheckingThenEnableCheckingTurnsThemOn)
{
    // Whatever they were before the dialog.
    app->prefs()->setValue(QStringLiteral("AutoCheckForUpdates"), false);
    // Starting with both settings off shows that Enable Checking sets them on, and does not just
    // restore what the dialog found.
    app->CheckTimer->setMode(Timer::ModeOff);
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* d) {
        whenShown<VersionCheckDisableWD>(
            [](VersionCheckDisableWD* notice) { notice->VersCheckDisableWDEnableBTN->click(); });
        d->VersChecResWDdisableBTN->click();
    });
    { VersionCheckResultsWD shown("https://example.org/", "T", "X"); }
    EXPECT_TRUE(autoChecks());
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeMultiple);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SharedWindow<VersionCheckDisableWD>::instanceIfOpen(), nullptr);
}

TEST_F(DialogTest, TheIconBlinks)
{
    ASSERT_FALSE(VersionCheckResultsWD::UpdateIcon1().isNull());
    ASSERT_FALSE(VersionCheckResultsWD::UpdateIcon2().isNull());
    // Pixels are compared because two loads of the same picture would already differ in their
    // cache keys.
    EXPECT_NE(VersionCheckResultsWD::UpdateIcon1().toImage(), VersionCheckResultsWD::UpdateIcon2().toImage());
    // Loaded once: the same picture every time.
    EXPECT_EQ(VersionCheckResultsWD::UpdateIcon1().cacheKey(), VersionCheckResultsWD::UpdateIcon1().cacheKey());
    QList<qint64> shownIcons;
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* d) {
        EXPECT_EQ(d->Timer1->Period(), 2500);
        EXPECT_EQ(d->Timer1->Mode(), Timer::ModeMultiple);
        // The picture before the first tick is recorded too, so the sequence shows where the
        // blinking starts.
        shownIcons << d->Canvas1->pixmap().cacheKey();
        for (int tick = 0; tick < 2; ++tick) {
            // Emitting the signal by hand replaces a wait of 2 x 2500 ms.
            emit d->Timer1->triggered();
            shownIcons << d->Canvas1->pixmap().cacheKey();
        }
        d->VersChecResWDcancBTN->click();
    });
    { VersionCheckResultsWD shown("https://example.org/", "T", "X"); }
    const qint64 first = VersionCheckResultsWD::UpdateIcon1().cacheKey();
    const qint64 second = VersionCheckResultsWD::UpdateIcon2().cacheKey();
    // Copies of one pixmap share its cache key, so the keys tell which icon was on the canvas: the
    // first at the start, the second after one tick and the first again after two.
    EXPECT_EQ(shownIcons, (QList<qint64>{first, second, first}));
}

} // namespace
