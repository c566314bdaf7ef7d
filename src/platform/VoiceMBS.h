#pragma once
// A voice of the speech service (SpeechMBS.Voice, SpeechMBS.DefaultVoice).

#include <QByteArray>
#include <QString>
#include <memory>

class SpeechChannelMBS;

class VoiceMBS {
public:
    // identifier: the speech engine's name of the voice (espeak-ng's, e.g. "gmw/en-US").
    VoiceMBS(const QString& name, const QByteArray& identifier);

    // The name shown for the voice, e.g. "English (America)".
    QString Name() const { return name_; }
    QByteArray identifier() const { return identifier_; }

    // A new channel that speaks with this voice.
    std::shared_ptr<SpeechChannelMBS> NewChannel() const;

private:
    QString name_;
    QByteArray identifier_;
};
