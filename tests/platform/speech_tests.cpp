// Speech over espeak-ng: the voices, and channels speaking in the background. The sound goes to
// a WAV file through the test seam; the event loop runs while the speech goes on.
#include "common/TestSupport.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechMBS.h"
#include "platform/VoiceMBS.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Wav {
    bool valid = false;
    int rate = 0;
    qint64 samples = 0;
    int peak = 0; // the largest absolute sample
    QByteArray data;
    double seconds() const { return rate ? double(samples) / rate : 0; }
};

// Reads a 16-bit PCM one-channel WAV file with its 44-byte header, checking the sizes it gives.
Wav readWav(const QString& path)
{
    Wav w;
    const QByteArray f = testsupport::readFile(path);
    if (f.size() < 44 || !f.startsWith("RIFF") || f.mid(8, 8) != "WAVEfmt " || f.mid(36, 4) != "data")
        return w;
    const auto* h = reinterpret_cast<const uchar*>(f.constData());
    auto u32 = [h](int at) { return qFromLittleEndian<quint32>(h + at); };
    auto u16 = [h](int at) { return qFromLittleEndian<quint16>(h + at); };
    w.valid = u32(4) == quint32(f.size() - 8) && u32(40) == quint32(f.size() - 44) && u16(20) == 1 &&
              u16(22) == 1 && u16(34) == 16 && u32(28) == u32(24) * 2;
    w.rate = int(u32(24));
    w.data = f.mid(44);
    w.samples = w.data.size() / 2;
    for (qint64 i = 0; i < w.samples; ++i)
        w.peak = std::max(w.peak, std::abs(int(qFromLittleEndian<qint16>(w.data.constData() + 2 * i))));
    return w;
}

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        wavPath = dir.filePath("speech.wav");
        platform::setSpeechOutputFile(wavPath);
        speech = std::make_unique<SpeechMBS>();
        ASSERT_TRUE(speech->Available());
        english = speech->DefaultVoice();
        ASSERT_TRUE(english);
    }
    void TearDown() override { platform::setSpeechOutputFile({}); }

    // Speaks text on the channel and lets the event loop run until it has been said.
    Wav say(SpeechChannelMBS& channel, const QString& text)
    {
        EXPECT_TRUE(channel.Speak(text));
        EXPECT_TRUE(testsupport::runUntil([&] { return channel.SpeechBusy() == 0; }));
        return readWav(wavPath);
    }

    QTemporaryDir dir;
    QString wavPath;
    std::unique_ptr<SpeechMBS> speech;
    std::shared_ptr<VoiceMBS> english;
};

const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog. ");

QString sentences(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += sentence;
    return text;
}

TEST_F(SpeechTest, VoicesAreNumberedFromOneInAStableOrder)
{
    const int count = speech->VoiceCount();
    ASSERT_GT(count, 1);
    EXPECT_FALSE(speech->Voice(0));
    EXPECT_FALSE(speech->Voice(-1));
    EXPECT_FALSE(speech->Voice(count + 1));

    const SpeechMBS again;
    ASSERT_EQ(again.VoiceCount(), count);
    int defaultNumber = 0;
    for (int n = 1; n <= count; ++n) {
        const auto v = speech->Voice(n);
        ASSERT_TRUE(v) << n;
        EXPECT_FALSE(v->Name().isEmpty()) << n;
        EXPECT_EQ(again.Voice(n)->identifier(), v->identifier()) << n;
        if (n > 1) {
            EXPECT_LE(speech->Voice(n - 1)->Name().compare(v->Name(), Qt::CaseInsensitive), 0) << n;
        }
        if (v->identifier() == english->identifier())
            defaultNumber = n;
    }
    EXPECT_GT(defaultNumber, 0);
    EXPECT_TRUE(english->Name().startsWith("English")) << english->Name().toStdString();
}

TEST_F(SpeechTest, SpeakGoesOnInTheBackgroundWhileTheEventLoopRuns)
{
    const auto channel = english->NewChannel();
    EXPECT_EQ(channel->Rate, 175);
    EXPECT_EQ(channel->SpeechBusy(), 0);

    const Wav hello = say(*channel, "Hello world");
    ASSERT_TRUE(hello.valid);
    EXPECT_EQ(hello.rate, 22050);
    EXPECT_GT(hello.seconds(), 0.4);
    EXPECT_LT(hello.seconds(), 3.0);
    EXPECT_GT(hello.peak, 1000); // sound, not silence
    EXPECT_FALSE(channel->Stop()); // nothing left to stop

    // A long text is still being said when Speak returns, and the event loop goes on meanwhile.
    const double oneSentence = say(*channel, sentence).seconds();
    int ticksWhileBusy = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileBusy += channel->SpeechBusy() > 0; });
    timer.start();
    ASSERT_TRUE(channel->Speak(sentences(100)));
    EXPECT_GT(channel->SpeechBusy(), 0);
    EXPECT_TRUE(testsupport::runUntil([&] { return channel->SpeechBusy() == 0; }));
    EXPECT_GT(ticksWhileBusy, 0);
    EXPECT_GT(readWav(wavPath).seconds(), 100 * oneSentence * 0.9);
}

TEST_F(SpeechTest, RateSetsTheSpeakingSpeed)
{
    const auto channel = english->NewChannel();
    auto secondsAt = [&](double rate) {
        channel->Rate = rate;
        return say(*channel, sentences(2)).seconds();
    };
    const double normal = secondsAt(175);
    EXPECT_LT(secondsAt(350), normal * 0.7);
    EXPECT_GT(secondsAt(100), normal * 1.4);
    // Beyond the engine's range the rate is held to its nearer limit.
    EXPECT_NEAR(secondsAt(1000), secondsAt(450), 0.01);
    EXPECT_NEAR(secondsAt(10), secondsAt(80), 0.01);
    channel->Rate = 180.7;
    EXPECT_EQ(channel->Rate, 180.7);
}

TEST_F(SpeechTest, StopAndNewSpeechCutTheRunningSpeechShort)
{
    const auto probe = english->NewChannel();
    const double oneSentence = say(*probe, sentence).seconds();
    constexpr int count = 400;
    const QString longText = sentences(count);

    // What interrupts a channel that speaks the long text, and what the file then holds.
    struct Case {
        const char* what;
        std::function<void(std::shared_ptr<SpeechChannelMBS>&)> interrupt;
        bool newSpeech; // the file holds the one sentence spoken next, else the cut long text
    };
    const std::vector<Case> cases = {
        {"Stop", [](auto& ch) { EXPECT_TRUE(ch->Stop()); }, false},
        {"channel destroyed", [](auto& ch) { ch.reset(); }, false},
        {"Speak again", [](auto& ch) { EXPECT_TRUE(ch->Speak(sentence)); }, true},
        {"another channel speaks", [&](auto&) { EXPECT_TRUE(probe->Speak(sentence)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(wavPath)); // the last case's file is complete
        auto channel = english->NewChannel();
        ASSERT_TRUE(channel->Speak(longText));
        // Interrupt once a second of it has been said.
        ASSERT_TRUE(testsupport::runUntil([&] { return QFileInfo(wavPath).size() > 44 + 2 * 22050; }));
        c.interrupt(channel);
        // A destroyed channel's speech is over once the file has its sizes.
        EXPECT_TRUE(testsupport::runUntil([&] {
            return probe->SpeechBusy() == 0 && (!channel || channel->SpeechBusy() == 0) && readWav(wavPath).valid;
        }));
        const Wav w = readWav(wavPath);
        ASSERT_TRUE(w.valid);
        if (c.newSpeech)
            EXPECT_NEAR(w.seconds(), oneSentence, 0.05);
        else
            EXPECT_LT(w.seconds(), count * oneSentence / 4);
    }
}

TEST_F(SpeechTest, EachChannelSpeaksWithItsOwnVoiceAndRate)
{
    std::shared_ptr<VoiceMBS> other;
    for (int n = 1; n <= speech->VoiceCount() && !other; ++n) {
        if (speech->Voice(n)->Name().startsWith("Spanish"))
            other = speech->Voice(n);
    }
    ASSERT_TRUE(other);
    const auto fast = english->NewChannel();
    fast->Rate = 300;
    const auto slow = other->NewChannel();
    slow->Rate = 120;

    const Wav first = say(*fast, sentence);
    const Wav spanish = say(*slow, sentence);
    const Wav second = say(*fast, sentence);
    ASSERT_TRUE(first.valid && spanish.valid && second.valid);
    EXPECT_GT(spanish.seconds(), first.seconds() * 1.5);
    // The other channel's voice and rate did not stay behind.
    EXPECT_NEAR(second.seconds(), first.seconds(), 0.01);
}

TEST_F(SpeechTest, SpeakFailsWhenTheSpeechCannotBeWritten)
{
    platform::setSpeechOutputFile(dir.filePath("missing folder/speech.wav"));
    const auto channel = english->NewChannel();
    EXPECT_FALSE(channel->Speak("Hello"));
    EXPECT_EQ(channel->SpeechBusy(), 0);
    EXPECT_FALSE(channel->Stop());
}

} // namespace
