#pragma once
// The speech service: whether speech works, and the voices to speak with (VoiceMBS), each of
// which makes speech channels (SpeechChannelMBS). It stands on espeak-ng (SpeechEngine.h): the
// voices are espeak-ng's, the rate is in words per minute (175 unless set).
//
// Test seam: setSpeechOutputFile sends the speech to a WAV file (16-bit PCM, one channel)
// instead of the sound card. Each Speak writes the file anew with that utterance; the file is
// complete once the channel's SpeechBusy is 0. The environment variable
// QUORVEL_SPEECH_OUTPUT_FILE gives the file at start (for runs of the whole program).

#include <QString>
#include <memory>

class VoiceMBS;

namespace platform {

// An empty path (the default) speaks through the sound card.
void setSpeechOutputFile(const QString& path);
QString speechOutputFile();

} // namespace platform

class SpeechMBS {
public:
    // Starts the speech engine (once per run) and finds out whether speech works: espeak-ng
    // started with at least one voice, and the sound card can play (or the test seam names a
    // file). The voices are there whenever espeak-ng started, even without a sound card.
    SpeechMBS();

    bool Available() const { return available_; }

    // The number of voices; they are numbered from 1, sorted by name without regard to case,
    // so that a number names the same voice in later runs while the installed voices stay.
    int VoiceCount() const;
    // Voice number n (from 1); none outside 1 to VoiceCount.
    std::shared_ptr<VoiceMBS> Voice(int n) const;
    // The voice espeak-ng takes for English; none when it has no such voice.
    std::shared_ptr<VoiceMBS> DefaultVoice() const;

private:
    bool available_ = false;
};
