// Globals.getVoiceIndex over the real speech service, reached as App.theSpeech.
#include "core/AppLink.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "platform/SpeechMBS.h"
#include "platform/VoiceMBS.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The application as far as the voice lookup needs it.
class SpeechApp : public AppLink {
public:
    QuorvelPrefs* prefs() override { return nullptr; }
    const AppTypeConst& AppType() override { return appType; }
    bool update510TMP() const override { return false; }
    void showMessageBox(const QString&, const QString&, int, const QString&) override {}
    void quit() override {}
    // Null once speech has been reset, which is how the last test takes the service away while the
    // application stays.
    SpeechMBS* theSpeech() override { return speech.get(); }

    AppTypeConst appType;
    std::unique_ptr<SpeechMBS> speech;
};

class VoiceIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Speech to a file: the lookup must not depend on a sound card.
        platform::setSpeechOutputFile(dir.filePath("speech.wav"));
        app.speech = std::make_unique<SpeechMBS>();
        AppLink::setCurrent(&app);
    }
    void TearDown() override
    {
        // Taken out before app is destroyed, so nothing can reach the dead object through AppLink.
        AppLink::setCurrent(nullptr);
        platform::setSpeechOutputFile({});
    }

    // Declared before app and so destroyed after it: the folder for the sound file outlives the
    // speech service.
    QTemporaryDir dir;
    SpeechApp app;
};

TEST_F(VoiceIndexTest, FindsEveryVoiceAtItsNumberByName)
{
    SpeechMBS& speech = *app.speech;
    // With a single voice, a lookup that gave 1 for everything would pass.
    ASSERT_GT(speech.VoiceCount(), 1);
    // Voices are numbered from 1, which leaves 0 free for "not found". As the lookup goes by name,
    // this loop also relies on no two voices sharing one.
    for (int n = 1; n <= speech.VoiceCount(); ++n)
        EXPECT_EQ(Globals::getVoiceIndex(speech.Voice(n)), n) << speech.Voice(n)->Name().toStdString();

    const auto english = speech.DefaultVoice();
    ASSERT_TRUE(english);
    const int number = Globals::getVoiceIndex(english);
    ASSERT_GT(number, 0);
    EXPECT_EQ(speech.Voice(number)->Name(), english->Name());
}

TEST_F(VoiceIndexTest, ComparesNamesWithoutRegardToCase)
{
    const auto english = app.speech->DefaultVoice();
    ASSERT_TRUE(english);
    const int number = Globals::getVoiceIndex(english);
    struct Case {
        QString name;
        int expected;
    };
    // Changing the case of the name must lead to the same number, while an unknown or an empty
    // name gives 0.
    const std::vector<Case> cases = {
        {english->Name().toUpper(), number},
        {english->Name().toLower(), number},
        {"No Such Voice", 0},
        {"", 0},
    };
    for (const auto& c : cases) // the identifier plays no part
        EXPECT_EQ(Globals::getVoiceIndex(std::make_shared<VoiceMBS>(c.name, "none")), c.expected)
            << c.name.toStdString();
}

TEST_F(VoiceIndexTest, GivesZeroWithoutAVoiceOrAService)
{
    const auto english = app.speech->DefaultVoice();
    EXPECT_EQ(Globals::getVoiceIndex(nullptr), 0);
    // First there was no voice; now the application has no speech service, and in the last step
    // there is no application either. The lookup has to test for all three.
    app.speech.reset();
    EXPECT_EQ(Globals::getVoiceIndex(english), 0);
    AppLink::setCurrent(nullptr);
    EXPECT_EQ(Globals::getVoiceIndex(english), 0);
}

} // namespace
