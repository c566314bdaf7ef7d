// The page buttons and their band, drawn by themselves, and the accelerator labels with their
// bindings.
#include "PreferencesFixture.h"

#include "platform/Exceptions.h"
#include "preferences/AccKeyActionStaticText.h"
#include "preferences/LabelForFocusObjBind.h"
#include "preferences/PrefBackground.h"
#include "preferences/PrefPictures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window of its own with n page buttons 78 x 71 in a row, each with the General picture.
struct ButtonRow {
    explicit ButtonRow(int n)
    {
        window.resize(78 * n, 71);
        for (int k = 0; k < n; ++k) {
            auto* b = new PrefButton(&window);
            b->setObjectName(QStringLiteral("Button%1").arg(k));
            b->caption = QStringLiteral("Page %1").arg(k);
            b->setGeometry(78 * k, 0, 78, 71);
            QObject::connect(b, &PrefButton::Open, b, [b] {
                b->pictNormal = PrefPictures::PrefsGeneralIcon();
                b->pictMask = PrefPictures::PrefsGeneralMask();
            });
            b->open();
            buttons << b;
        }
    }
    QWidget window;
    QList<PrefButton*> buttons;
};

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kPushed = qRgb(209, 209, 209);

QRgb corner(PrefButton* b)
{
    return b->grab().toImage().pixel(2, 2);
}

// Records the order in which receivers are told.
class Recorder : public actionNotificationReceiver {
public:
    Recorder(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
    void PerformAction() override { log_ << name_; }

private:
    QStringList& log_;
    QString name_;
};

} // namespace

TEST(PrefButtonTest, PushingOneButtonLeavesOnlyItGreyAndRaisesItsAction)
{
    ButtonRow row(3);
    QSignalSpy actions(row.buttons[1], &PrefButton::Action);
    row.buttons[0]->push();
    row.buttons[1]->push();
    EXPECT_EQ(actions.count(), 1);
    EXPECT_FALSE(row.buttons[0]->selected);
    EXPECT_TRUE(row.buttons[1]->selected);
    EXPECT_FALSE(row.buttons[2]->selected);
    EXPECT_EQ(corner(row.buttons[0]), kWhite);
    EXPECT_EQ(corner(row.buttons[1]), kPushed);
    EXPECT_EQ(corner(row.buttons[2]), kWhite);
    // Pushing the pushed button again raises Action again.
    row.buttons[1]->push();
    EXPECT_EQ(actions.count(), 2);
    // A press of the mouse pushes, before the release.
    QTest::mousePress(row.buttons[2], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(row.buttons[2]->selected);
    EXPECT_FALSE(row.buttons[1]->selected);
}

TEST(PrefButtonTest, TheButtonDrawsItsPictureCentredOverItsCaptionAndALineAtTheBottom)
{
    ButtonRow row(1);
    PrefButton* b = row.buttons[0];
    const QImage image = b->grab().toImage();
    // The grey line along the bottom.
    EXPECT_EQ(image.pixel(0, 70), qRgb(163, 163, 163));
    EXPECT_EQ(image.pixel(77, 70), qRgb(163, 163, 163));
    // The picture's opaque pixels lie in its centred place, above the caption.
    const int left = (78 - 32) / 2;
    const int top = (71 - QFontMetrics(platform::screenFont(QString(), 11)).height() - 32) / 2;
    const QImage mask = PrefPictures::PrefsGeneralMask().toImage();
    const QImage picture = PrefPictures::PrefsGeneralIcon().toImage();
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qGray(mask.pixel(x, y)) == 0) {
                ++opaque;
                EXPECT_EQ(image.pixel(left + x, top + y), picture.pixel(x, y) | 0xff000000u);
            }
    EXPECT_GT(opaque, 0);
    // Outside the picture and the caption the button is white.
    EXPECT_EQ(image.pixel(2, 2), kWhite);
}

TEST(PrefButtonTest, TheWidthItNeedsFollowsTheLongerOfPictureAndCaption)
{
    ButtonRow row(1);
    PrefButton* b = row.buttons[0];
    b->caption = "G";
    EXPECT_EQ(b->getSWidth(), 32 + 8);
    b->caption = "A caption far wider than the picture";
    EXPECT_EQ(b->getSWidth(), b->fontMetrics().horizontalAdvance(b->caption) + 8);
    // A caption wider than the button is still centred: both its ends are cut off alike.
    b->normal();
    const QImage image = b->grab().toImage();
    const int baselineRow = 71 - 12;
    bool inkLeft = false, inkRight = false;
    for (int y = baselineRow - 8; y < baselineRow + 2; ++y) {
        inkLeft |= qGray(image.pixel(0, y)) < 128 || qGray(image.pixel(1, y)) < 128;
        inkRight |= qGray(image.pixel(76, y)) < 128 || qGray(image.pixel(77, y)) < 128;
    }
    EXPECT_TRUE(inkLeft);
    EXPECT_TRUE(inkRight);
}

TEST(PrefButtonTest, ButtonsOfAnotherWindowAndALoneButtonAreLeftAlone)
{
    ButtonRow first(2);
    ButtonRow other(2);
    other.buttons[0]->push();
    first.buttons[1]->push();
    EXPECT_TRUE(other.buttons[0]->selected);
    ButtonRow lone(1);
    QSignalSpy actions(lone.buttons[0], &PrefButton::Action);
    lone.buttons[0]->push();
    EXPECT_EQ(actions.count(), 1);
    EXPECT_TRUE(other.buttons[0]->selected);
}

TEST_F(PreferencesFixture, AButtonWithoutItsPicturesStopsTheApplicationWithAMessage)
{
    QWidget window;
    auto* b = new PrefButton(&window);
    b->setObjectName("Button");
    b->open();
    EXPECT_EQ(platform::beepCount(), 1);
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::MessageBox);
    EXPECT_EQ(dialogs.requests[0].message,
              "Button Button is missing one or all of the following: pictNormal or pictMask and cannot "
              "be drawn.  This app will now quit.");
    EXPECT_TRUE(app->quitRequested());
}

TEST_F(PreferencesFixture, TheWindowsPageButtonsHaveTheirPicturesAndTheBandLetsTheBackgroundThrough)
{
    PreferencesWD* w = openPreferences();
    for (PrefButton* b : w->Button) {
        EXPECT_FALSE(b->pictNormal.isNull());
        EXPECT_FALSE(b->pictMask.isNull());
    }
    EXPECT_EQ(w->Button[1]->pictMask.toImage().depth(), 32);
    EXPECT_EQ(dialogs.requests.size(), 0);
    EXPECT_FALSE(app->quitRequested());

    // The band: white over part of the window's background, a grey line at the bottom.
    const QImage band = w->grab(QRect(300, 0, 20, 71)).toImage();
    const QColor background = w->palette().color(QPalette::Window);
    const double cover = (255 - 138) / 255.0;
    const QColor top = band.pixelColor(5, 30);
    EXPECT_NEAR(top.red(), background.red() + (255 - background.red()) * cover, 2);
    EXPECT_NEAR(top.green(), background.green() + (255 - background.green()) * cover, 2);
    EXPECT_EQ(band.pixel(5, 70), qRgb(159, 159, 159));
}

TEST(AccKeyLabelTest, ALabelTellsItsReceiversInOrderThenRaisesItsEvent)
{
    AccKeyActionStaticText label("&Size:");
    QStringList log;
    QSignalSpy raised(&label, &AccKeyActionStaticText::AcceleretorKey);
    // No receiver: only the event.
    label.AccKeyAction();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(raised.count(), 1);

    auto first = std::make_shared<Recorder>(log, "first");
    auto second = std::make_shared<Recorder>(log, "second");
    label.addActionNotificationReceiver(first);
    label.addActionNotificationReceiver(second);
    label.AccKeyAction();
    EXPECT_EQ(log, QStringList({"first", "second"}));
    EXPECT_EQ(raised.count(), 2);

    label.removeActionNotificationReceiver(first);
    log.clear();
    label.AccKeyAction();
    EXPECT_EQ(log, QStringList({"second"}));
}

TEST(AccKeyLabelTest, TheAcceleratorLetterIsUnderlinedAndTheAmpersandNotShown)
{
    AccKeyActionStaticText label("&Size:");
    label.resize(80, 20);
    QLabel plain("Size:");
    plain.resize(80, 20);
    plain.setFont(label.font());
    // The same letters, with a line under the first one: more ink than the plain label.
    const auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const QImage withKey = label.grab().toImage();
    const QImage without = plain.grab().toImage();
    EXPECT_GT(ink(withKey), ink(without));
    EXPECT_LT(ink(withKey), ink(without) + 20);
}

TEST(AccKeyLabelTest, ABinderFocusesItsControlAndRefusesWhatItCannotBind)
{
    QWidget window;
    auto* label = new AccKeyActionStaticText("&Name:", &window);
    auto* field = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isActiveWindow(); }));
    other->setFocus();

    auto binder = LabelForFocusObjBind::make();
    binder->bind(label, field);
    EXPECT_EQ(label->r.size(), 1u);
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(field->hasFocus());

    // A later bind replaces the target.
    binder->bind(label, other);
    label->AccKeyAction();
    EXPECT_TRUE(other->hasFocus());

    QObject plainObject;
    EXPECT_THROW(LabelForFocusObjBind::make()->bind(&plainObject, field), NilObjectException);
    EXPECT_THROW(LabelForFocusObjBind::make()->bind(label, &plainObject), NilObjectException);
    EXPECT_THROW(LabelForFocusObjBind::make()->PerformAction(), NilObjectException);
}
