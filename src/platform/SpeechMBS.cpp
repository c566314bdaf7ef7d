/*
 * Answers questions about speech from the engine's voice list and holds the path that redirects
 * speech to a file. The engine reads that path at each speak, so a change applies from the next
 * utterance.
 */
#include "SpeechMBS.h"

#include "SpeechEngine.h"
#include "VoiceMBS.h"

namespace platform {

namespace {
QString& outputFile()
{
    // The environment is read once, at the first use; a path set later replaces it.
    static QString path = qEnvironmentVariable("QUORVEL_SPEECH_OUTPUT_FILE");
    return path;
}
} // namespace

void setSpeechOutputFile(const QString& path)
{
    outputFile() = path;
}

QString speechOutputFile()
{
    return outputFile();
}

} // namespace platform

SpeechMBS::SpeechMBS()
{
    platform::SpeechEngine& engine = platform::SpeechEngine::instance();
    // With a file named, the sound card is not tried.
    available_ = engine.ready() && (!platform::speechOutputFile().isEmpty() || engine.deviceAvailable());
}

int SpeechMBS::VoiceCount() const
{
    return int(platform::SpeechEngine::instance().voices().size());
}

std::shared_ptr<VoiceMBS> SpeechMBS::Voice(int n) const
{
    const auto& voices = platform::SpeechEngine::instance().voices();
    if (n < 1 || n > int(voices.size()))
        return nullptr;
    const auto& v = voices[std::size_t(n - 1)];
    return std::make_shared<VoiceMBS>(v.name, v.identifier);
}

std::shared_ptr<VoiceMBS> SpeechMBS::DefaultVoice() const
{
    const int index = platform::SpeechEngine::instance().defaultVoice();
    // The engine counts from 0 and Voice from 1: index 0 is voice 1.
    return index < 0 ? nullptr : Voice(index + 1);
}
