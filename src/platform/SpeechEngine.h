#pragma once
// The one speech engine of the process behind SpeechMBS, VoiceMBS and SpeechChannelMBS.
//
// espeak-ng is a single global synthesiser. It runs in its synchronous mode on a worker thread
// of its own, so speech goes on while the event loop runs; after the start-up, only that worker
// calls espeak-ng. One utterance sounds at a time: speaking anew stops the utterance that is
// sounding (whichever channel started it), and each utterance carries the voice and the rate it
// is spoken with, which the worker sets before it synthesises.
//
// The samples go to a sink: the sound card through pcaudiolib (the audio library of espeak-ng
// itself, PulseAudio or ALSA), or a WAV file when the test seam names one
// (platform::setSpeechOutputFile, SpeechMBS.h). The sound card paces the worker, so an
// utterance lasts as long as it sounds; a WAV file takes the samples as fast as they come.
//
// Stopping returns at once: the worker leaves the synthesis at its next block of samples (50 ms
// of sound) and drops what the sound card still holds; the utterance counts as busy until it
// has. Only the sound card's own latency at the very end of an utterance (after its estimated
// end) is waited out rather than dropped.

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct audio_object;

namespace platform {

struct SpeechUtterance;

class SpeechEngine {
public:
    struct VoiceInfo {
        QString name;
        QByteArray identifier; // espeak-ng's voice identifier, e.g. "gmw/en-US"
    };
    // The engine, initialised at the first call (on the main thread).
    static SpeechEngine& instance();

    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // espeak-ng started and offers at least one voice.
    bool ready() const { return ready_; }
    // The voices, sorted by name without regard to case (then by identifier), so that a voice
    // keeps its place while the installed voices stay the same.
    const std::vector<VoiceInfo>& voices() const { return voices_; }
    // The index in voices() of the voice espeak-ng takes for English, or -1.
    int defaultVoice() const { return defaultVoice_; }
    // Whether the sound card can play speech; it is tried once, at the first call.
    bool deviceAvailable();

    // Stops what sounds and starts speaking text with the voice and the rate (words per minute,
    // held to espeak-ng's range) once the worker has let go of it. Nothing when the engine is not
    // ready or there is no output (the seam's file cannot be written, or no sound card).
    std::shared_ptr<SpeechUtterance> speak(const QByteArray& voice, double rate, const QString& text);
    // Stops the utterance if it has not ended; returns whether it had not.
    bool stop(const std::shared_ptr<SpeechUtterance>& utterance);
    // The utterance has not ended yet.
    bool busy(const std::shared_ptr<SpeechUtterance>& utterance) const;

private:
    SpeechEngine();
    ~SpeechEngine();

    void work();
    void synthesise(SpeechUtterance& u);
    bool cancelled(const SpeechUtterance& u) const;
    int deliver(const short* samples, int count); // worker: a block of samples from espeak-ng

    bool ready_ = false;
    int sampleRate_ = 0;
    std::vector<VoiceInfo> voices_;
    int defaultVoice_ = -1;
    bool deviceTried_ = false;
    audio_object* device_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // the worker: a new utterance, a stop, the end
    std::shared_ptr<SpeechUtterance> pending_; // to be spoken next
    std::shared_ptr<SpeechUtterance> current_; // being spoken by the worker
    bool quit_ = false;
    SpeechUtterance* synthesising_ = nullptr; // worker only: the utterance inside espeak_Synth
    std::thread worker_;
};

} // namespace platform
