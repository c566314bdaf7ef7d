/*
 * Speaks text through espeak-ng on a worker thread, one utterance at a time. speak fills a
 * SpeechUtterance with voice, rate, text and sink and leaves it in pending_; work moves it to
 * current_ and synthesises it, and espeak-ng hands the samples back through deliver, which passes
 * them to the sink. speak and stop ask for silence by setting flags under mutex_ and waking the
 * worker, which looks at them after each block. The worker begins, writes and ends one sink before
 * it takes up the next, so two utterances never use the card or the file together.
 */
#include "SpeechEngine.h"

#include "SpeechMBS.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

namespace platform {

using Clock = std::chrono::steady_clock;

// Where the samples of one utterance go. begin and end are called once each, in that order,
// from the worker; write between them.
class SpeechSink {
public:
    virtual ~SpeechSink() = default;
    // False means there is nowhere to write: synthesise then skips the text, but work still calls
    // end.
    virtual bool begin(int sampleRate) = 0;
    virtual void write(const short* samples, int count) = 0;
    // When the last sample written will have sounded.
    virtual Clock::time_point soundsUntil() const { return Clock::now(); }
    // After the last sample: a stopped utterance drops what is still waiting to sound.
    virtual void end(bool stopped) = 0;
};

namespace {

// A WAV file (16-bit PCM, one channel), written anew by each utterance; its sizes are filled in
// at the end.
class WavFileSink : public SpeechSink {
public:
    // Nothing when the file cannot be written. The check opens it for appending, which leaves
    // it as it is while an utterance that is being stopped still writes it.
    static std::unique_ptr<SpeechSink> make(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        std::FILE* probe = std::fopen(name.constData(), "ab");
        if (!probe)
            return nullptr;
        std::fclose(probe);
        return std::unique_ptr<SpeechSink>(new WavFileSink(name));
    }
    ~WavFileSink() override
    {
        if (file_)
            std::fclose(file_);
    }

    bool begin(int sampleRate) override
    {
        rate_ = sampleRate;
        // The file is emptied only here, on the worker, once the previous utterance's sink has
        // closed it.
        file_ = std::fopen(name_.constData(), "wb");
        // The sizes are still 0; this reserves the 44 bytes that end writes again, so the samples
        // follow the header.
        if (file_)
            writeHeader();
        return file_ != nullptr;
    }
    void write(const short* samples, int count) override
    {
        buffer_.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            buffer_[std::size_t(i)] = qToLittleEndian<qint16>(samples[i]);
        // fwrite returns how many samples it took, so the header counts only those, at two bytes
        // each.
        dataBytes_ += std::fwrite(buffer_.data(), 2, buffer_.size(), file_) * 2;
    }
    // A stopped utterance keeps what was written so far, with matching sizes, so the flag is
    // ignored. file_ is null when begin failed.
    void end(bool) override
    {
        if (!file_)
            return;
        writeHeader();
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    explicit WavFileSink(const QByteArray& name) : name_(name) {}

    void writeHeader()
    {
        std::array<uchar, 44> h{};
        auto text = [&h](int at, const char* four) { std::copy(four, four + 4, h.begin() + at); };
        auto u32 = [&h](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
        auto u16 = [&h](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
        text(0, "RIFF");
        // This size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data. 22050
        // samples are 44100 data bytes, which gives 44136.
        u32(4, quint32(36 + dataBytes_));
        text(8, "WAVE");
        text(12, "fmt ");
        u32(16, 16);
        u16(20, 1); // PCM
        u16(22, 1); // one channel
        u32(24, quint32(rate_));
        u32(28, quint32(rate_ * 2));
        u16(32, 2);
        u16(34, 16);
        text(36, "data");
        u32(40, quint32(dataBytes_));
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h.data(), 1, h.size(), file_);
        std::fseek(file_, 0, SEEK_END);
    }

    QByteArray name_;
    std::FILE* file_ = nullptr;
    int rate_ = 0;
    std::size_t dataBytes_ = 0;
    std::vector<qint16> buffer_;
};

// The samples arrive as shorts in the machine's own byte order, so the card is opened with the
// matching format and nothing is converted.
constexpr audio_object_format nativeS16 =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AUDIO_OBJECT_FORMAT_S16LE : AUDIO_OBJECT_FORMAT_S16BE;

// The sound card. Writing blocks while the card's buffer is full, which paces the synthesis.
class DeviceSink : public SpeechSink {
public:
    explicit DeviceSink(audio_object* device) : device_(device) {}

    bool begin(int sampleRate) override
    {
        rate_ = sampleRate;
        open_ = audio_object_open(device_, nativeS16, quint32(sampleRate), 1) == 0;
        return open_;
    }
    void write(const short* samples, int count) override
    {
        // The clock starts at the first block, before a write that may block, so the time spent
        // before any sound is not counted.
        if (samples_ == 0)
            start_ = Clock::now();
        samples_ += count;
        audio_object_write(device_, samples, std::size_t(count) * 2);
    }
    Clock::time_point soundsUntil() const override
    {
        // At 22050 samples a second, 11025 samples give 500000 microseconds, half a second after
        // start_. With nothing written the result is start_ itself, already past, so work does not
        // wait.
        return start_ + std::chrono::microseconds(samples_ * 1000000 / std::max(rate_, 1));
    }
    void end(bool stopped) override
    {
        if (!open_)
            return;
        // Flushing throws away what is queued, while draining waits until it has sounded. Closing
        // afterwards lets the next sink open the same device.
        if (stopped)
            audio_object_flush(device_);
        else
            audio_object_drain(device_);
        audio_object_close(device_);
        open_ = false;
    }

private:
    // Owned by the engine, which destroys it only after the worker has ended.
    audio_object* device_;
    bool open_ = false;
    int rate_ = 0;
    long long samples_ = 0;
    Clock::time_point start_ = Clock::now();
};

} // namespace

// One request to speak. Voice, rate, text and sink are filled in before it reaches pending_ and
// then left alone, so the worker reads them without the lock.
struct SpeechUtterance {
    QByteArray voice;
    int rate = espeakRATE_NORMAL;
    QByteArray text;
    std::unique_ptr<SpeechSink> sink;
    // Guarded by the engine's mutex.
    bool stopped = false;
    // Set by the worker after the sink has ended, or by speak or stop for an utterance that never
    // began.
    bool ended = false;
};

SpeechEngine& SpeechEngine::instance()
{
    static SpeechEngine engine;
    return engine;
}

SpeechEngine::SpeechEngine()
{
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak_ng_Initialize(&context) != ENS_OK) {
        espeak_ng_ClearErrorContext(&context);
        return;
    }
    // Blocks of 50 ms: how long a stop may wait for the worker.
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 50, nullptr) != ENS_OK)
        return;
    // A rate above 0 also tells the destructor that espeak-ng started and has to be terminated.
    sampleRate_ = espeak_ng_GetSampleRate();
    espeak_SetSynthCallback([](short* samples, int count, espeak_EVENT*) {
        return instance().deliver(samples, count);
    });

    for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); v && *v; ++v) {
        if ((*v)->name && (*v)->identifier)
            voices_.push_back({QString::fromUtf8((*v)->name).trimmed(), QByteArray((*v)->identifier)});
    }
    std::sort(voices_.begin(), voices_.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.identifier < b.identifier;
    });

    // Only the language is asked for. espeak-ng picks a voice, and its identifier is looked up in
    // the sorted list to get the index.
    espeak_VOICE english{};
    english.languages = "en";
    if (espeak_SetVoiceByProperties(&english) == EE_OK) {
        if (const espeak_VOICE* chosen = espeak_GetCurrentVoice(); chosen && chosen->identifier) {
            const QByteArray id(chosen->identifier);
            const auto it = std::find_if(voices_.begin(), voices_.end(),
                                         [&id](const VoiceInfo& v) { return v.identifier == id; });
            if (it != voices_.end())
                defaultVoice_ = int(it - voices_.begin());
        }
    }

    ready_ = !voices_.empty();
    // The thread starts last: voices_, sampleRate_ and defaultVoice_ are complete by then and do
    // not change, so they need no lock.
    if (ready_)
        worker_ = std::thread([this] { work(); });
}

SpeechEngine::~SpeechEngine()
{
    // The worker must be joined before espeak-ng is terminated and the device destroyed, since it
    // may be using both. quit_ also makes deliver break off a running synthesis.
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            wake_.notify_all();
        }
        worker_.join();
    }
    if (sampleRate_ > 0)
        espeak_Terminate();
    if (device_)
        audio_object_destroy(device_);
}

bool SpeechEngine::deviceAvailable()
{
    if (!deviceTried_ && ready_) {
        deviceTried_ = true;
        device_ = create_audio_device_object(nullptr, "Quorvel", "Speech");
        // A trial opening shows whether the card works. It happens before any DeviceSink exists,
        // so it cannot disturb one that is playing.
        if (device_ && audio_object_open(device_, nativeS16, quint32(sampleRate_), 1) == 0) {
            audio_object_close(device_);
        } else if (device_) {
            audio_object_destroy(device_);
            device_ = nullptr;
        }
    }
    return device_ != nullptr;
}

std::shared_ptr<SpeechUtterance> SpeechEngine::speak(const QByteArray& voice, double rate,
                                                     const QString& text)
{
    if (!ready_)
        return nullptr;
    std::unique_ptr<SpeechSink> sink;
    if (const QString file = speechOutputFile(); !file.isEmpty())
        sink = WavFileSink::make(file);
    else if (deviceAvailable())
        sink = std::make_unique<DeviceSink>(device_);
    if (!sink)
        return nullptr;

    auto u = std::make_shared<SpeechUtterance>();
    u->voice = voice;
    // NaN and infinity become the normal rate, because clamp would let NaN through to the
    // rounding. Finite rates are held to the range: 1000 becomes 450 and 20 becomes 80.
    const double wpm = std::isfinite(rate) ? rate : double(espeakRATE_NORMAL);
    u->rate = int(std::lround(std::clamp(wpm, double(espeakRATE_MINIMUM), double(espeakRATE_MAXIMUM))));
    u->text = text.toUtf8();
    u->sink = std::move(sink);

    std::lock_guard lock(mutex_);
    // The worker will never see this utterance, so it is marked ended here; otherwise its channel
    // would stay busy for ever.
    if (pending_) { // never began
        pending_->ended = true;
        pending_.reset();
    }
    if (current_)
        current_->stopped = true;
    pending_ = u;
    wake_.notify_all();
    return u;
}

// An utterance still waiting ends at once. One the worker has taken up is only flagged and stays
// busy until its sink has ended, so a second stop in that time also returns true.
bool SpeechEngine::stop(const std::shared_ptr<SpeechUtterance>& utterance)
{
    if (!utterance)
        return false;
    std::lock_guard lock(mutex_);
    if (utterance->ended)
        return false;
    utterance->stopped = true;
    if (pending_ == utterance) {
        utterance->ended = true;
        pending_.reset();
    }
    wake_.notify_all();
    return true;
}

bool SpeechEngine::busy(const std::shared_ptr<SpeechUtterance>& utterance) const
{
    if (!utterance)
        return false;
    std::lock_guard lock(mutex_);
    return !utterance->ended;
}

// Takes mutex_ itself, so the caller must not hold it.
bool SpeechEngine::cancelled(const SpeechUtterance& u) const
{
    std::lock_guard lock(mutex_);
    return u.stopped || quit_;
}

void SpeechEngine::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_; });
        if (quit_)
            return;
        // The move empties pending_, so the next wait does not see this utterance again. current_
        // keeps it alive even if its channel lets go of it.
        current_ = std::move(pending_);
        SpeechUtterance& u = *current_;
        // Synthesis runs unlocked: deliver needs the mutex through cancelled, and speak, stop and
        // busy must not wait for a whole text.
        lock.unlock();
        synthesise(u);
        lock.lock();
        // Let the sound card play out what it holds, unless the utterance is stopped first.
        wake_.wait_until(lock, u.sink->soundsUntil(), [this, &u] { return u.stopped || quit_; });
        const bool stopped = u.stopped || quit_;
        lock.unlock();
        // Draining can block, so this too runs unlocked. ended follows only afterwards, so an
        // utterance that is no longer busy has closed its file or device.
        u.sink->end(stopped);
        lock.lock();
        u.ended = true;
        current_.reset();
    }
}

// Each early return leaves the utterance silent; work ends the sink and marks it ended all the
// same.
void SpeechEngine::synthesise(SpeechUtterance& u)
{
    if (!u.sink->begin(sampleRate_) || cancelled(u))
        return;
    if (espeak_SetVoiceByName(u.voice.constData()) != EE_OK)
        return;
    espeak_SetParameter(espeakRATE, u.rate, 0);
    synthesising_ = &u;
    // The size counts the terminating zero byte as well. The call returns when the text is
    // finished or deliver has returned 1.
    espeak_Synth(u.text.constData(), std::size_t(u.text.size()) + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8, nullptr, nullptr);
    synthesising_ = nullptr;
}

// Runs on the worker, inside espeak_Synth. A call without samples writes nothing but still checks
// for a stop.
int SpeechEngine::deliver(const short* samples, int count)
{
    SpeechUtterance* u = synthesising_;
    if (!u)
        return 1;
    if (samples && count > 0)
        u->sink->write(samples, count);
    return cancelled(*u) ? 1 : 0; // 1 makes espeak-ng leave the synthesis
}

} // namespace platform
