#pragma once
// A speech channel: one voice and its speaking rate. Speak returns at once and the speech goes
// on in the background while the event loop runs.
//
// The speech engine sounds one utterance at a time (SpeechEngine.h): Speak on any channel stops
// what another channel is saying. Each channel keeps its own voice and rate and speaks with
// them whatever the other channels were set to. Destroying a channel stops its speech.

#include "VoiceMBS.h"

#include <QString>
#include <memory>

namespace platform {
struct SpeechUtterance;
}

class SpeechChannelMBS {
public:
    explicit SpeechChannelMBS(const VoiceMBS& voice);
    ~SpeechChannelMBS();
    SpeechChannelMBS(const SpeechChannelMBS&) = delete;
    SpeechChannelMBS& operator=(const SpeechChannelMBS&) = delete;

    // The speaking rate in words per minute, as set (a new channel has 175). It takes effect at
    // the next Speak, held there to the engine's range (80 to 450).
    double Rate = 175;

    // Starts speaking text (stopping what this or another channel says) and returns at once:
    // True when the speech started, False when the speech service cannot speak (no sound card,
    // or the seam's file cannot be written).
    bool Speak(const QString& text);
    // Greater than 0 while this channel's last Speak still sounds.
    int SpeechBusy() const;
    // Silences the channel and returns at once (whether it was speaking); the speech breaks off
    // at the engine's next block of sound (SpeechEngine.h), and SpeechBusy is 0 once it has.
    bool Stop();

    const VoiceMBS& voice() const { return voice_; }

private:
    VoiceMBS voice_;
    std::shared_ptr<platform::SpeechUtterance> utterance_; // the last Speak
};
