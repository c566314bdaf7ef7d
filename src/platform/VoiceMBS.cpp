/*
 * Holds a voice's name and identifier and makes speech channels from the voice.
 */
#include "VoiceMBS.h"

#include "SpeechChannelMBS.h"

VoiceMBS::VoiceMBS(const QString& name, const QByteArray& identifier)
    : name_(name), identifier_(identifier)
{
}

std::shared_ptr<SpeechChannelMBS> VoiceMBS::NewChannel() const
{
    return std::make_shared<SpeechChannelMBS>(*this);
}
