// quorvex-cli audio: decodes every audio block of an export clip through the
// audio player's decode path, choosing codings as export playback does, and
// writes what the player would play as WAV; a new numbered file starts
// whenever the output format changes. On an AVI clip, the runs the AVI
// step gathers go the same way.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/audio/audio_decode_path.h"
#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/export_audio_block.h"
#include "app/cli/wav_output.h"
#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"
#include "app/playback/avi_audio.h"


int RunAudio(int argc, char** argv)
{
    std::string clip, out;
    bool bad = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (clip.empty())
            clip = argv[i];
        else
            bad = true;
    }
    if (clip.empty() || out.empty() || bad) {
        std::fprintf(stderr, "usage: quorvex-cli audio CLIP --out FILE.wav\n");
        return 2;
    }
    if (IsAviClip(clip))
        return RunAviAudio(clip, out);

    CAudioDecodePath path;
    CWavOutput wav(out);
    uint64_t blocks = 0, played = 0;
    std::vector<uint8_t> payload;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip, {},
        [&](const FRAME_RECORD& r) {
            ++blocks;
            AUDIO_PCM pcm{};
            if (!DecodeExportAudioBlock(path, r, payload, &pcm))
                return;
            ++played;
            wav.Add(path, pcm, blocks);
        });
    const bool writeFailed = !wav.Finish();
    const int files = wav.Files();

    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", clip.c_str(),
                     walker.Opened() ? walker.Error().c_str() : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    if (writeFailed) {
        std::fprintf(stderr, "quorvex-cli: %s: could not write the sound\n", out.c_str());
        return 2;
    }
    if (played == 0) {
        std::fprintf(stderr, "quorvex-cli: %s: no playable audio in %llu audio blocks\n", clip.c_str(),
                     (unsigned long long)blocks);
        return 1;
    }
    std::fprintf(stderr, "quorvex-cli: %s: %llu of %llu audio blocks written to %d file(s)\n", clip.c_str(),
                 (unsigned long long)played, (unsigned long long)blocks, files);
    return 0;
}

int RunAviAudio(const std::string& clip, const std::string& out)
{
    // The AVI step gathers each frame's audio interval and hands the runs to
    // the player untimed; a run still held back at the end is never played.
    CAudioDecodePath path;
    CWavOutput wav(out);
    CAviAudioAssembly assembly;
    uint64_t runs = 0, played = 0;
    CAviClipWalker walker;
    const bool complete = walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
        if (!assembly.Add(f.audio, f.audioSize))
            return;
        const AVI_AUDIO_PLAY play = AviAudioPlay(walker.Reader().IsPcmAddressed(), AviFamily(walker.Variant()));
        AudioFormat format{};
        for (int i = 0; i < 4; ++i)
            format.words[i] = play.format.word[i];
        ++runs;
        AUDIO_PCM pcm{};
        if (path.Decode(uint32_t(assembly.Length()), assembly.Data(), play.codec, &format, play.trimPcmUnits,
                        false, &pcm)) {
            ++played;
            wav.Add(path, pcm, runs);
        }
        assembly.Clear();
    });
    const bool writeFailed = !wav.Finish();

    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", clip.c_str(),
                     walker.Opened() ? walker.Error().c_str() : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    if (writeFailed) {
        std::fprintf(stderr, "quorvex-cli: %s: could not write the sound\n", out.c_str());
        return 2;
    }
    if (played == 0) {
        std::fprintf(stderr, "quorvex-cli: %s: no playable audio in %llu audio runs\n", clip.c_str(),
                     (unsigned long long)runs);
        return 1;
    }
    std::fprintf(stderr, "quorvex-cli: %s: %llu of %llu audio runs written to %d file(s)\n", clip.c_str(),
                 (unsigned long long)played, (unsigned long long)runs, wav.Files());
    return 0;
}
