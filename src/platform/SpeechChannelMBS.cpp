/*
 * Hands one channel's voice, current Rate and text to the shared speech engine and keeps the
 * returned utterance, through which SpeechBusy and Stop reach only this channel's speech.
 */
#include "SpeechChannelMBS.h"

#include "SpeechEngine.h"

SpeechChannelMBS::SpeechChannelMBS(const VoiceMBS& voice) : voice_(voice) {}

SpeechChannelMBS::~SpeechChannelMBS()
{
    Stop();
}

bool SpeechChannelMBS::Speak(const QString& text)
{
    // A null result replaces the earlier utterance too; busy and stop then answer false.
    utterance_ = platform::SpeechEngine::instance().speak(voice_.identifier(), Rate, text);
    return utterance_ != nullptr;
}

int SpeechChannelMBS::SpeechBusy() const
{
    return platform::SpeechEngine::instance().busy(utterance_) ? 1 : 0;
}

bool SpeechChannelMBS::Stop()
{
    return platform::SpeechEngine::instance().stop(utterance_);
}
