// quorvex-cli audio: decodes every audio block of an export clip through the
// audio player's decode path, choosing codings as export playback does, and
// writes what the player would play as WAV; a new numbered file starts
// whenever the output format changes. On an AVI clip, the runs the AVI
// step gathers go the same way.
//
// The decoders carry state from block to block (G.726 and 8-bit ADPCM
// predictors, the PCM unit phase, the G.726 rate memory), so blocks are
// decoded one after another in file order. With more than one thread the
// clip is read on the calling thread while a second decodes and writes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/audio/audio_decode_path.h"
#include "app/cli/avi_commands.h"
#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/progress_line.h"
#include "app/cli/thread_option.h"
#include "app/walk/work_pool.h"
#include "app/cli/wav_output.h"
#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"
#include "app/export/export_audio_block.h"
#include "app/audio/avi_audio.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

struct AUDIO_OPTIONS {
    std::string clip, out;
    int threads = 0;  // 0: the machine's cores
};

// Audio records read and not yet decoded, with their own payloads.
struct AUDIO_BATCH {
    std::vector<FRAME_RECORD> records;  // payload points into payloads
    std::vector<std::vector<uint8_t>> payloads;
};
constexpr size_t kBatchRecords = 64;

// The end of a run: the walk's message, then what was written.
int ReportAudio(const std::string& clip, const std::string& out, const WALK_END& end, bool writeFailed,
                uint64_t played, uint64_t total, const char* units, int files)
{
    const int code = FinishWalk(clip, end, false);
    if (code != 0)
        return code;
    if (writeFailed) {
        CliMessage(out, "could not write the sound");
        return 2;
    }
    if (played == 0) {
        CliMessage(clip, "no playable audio in " + std::to_string(total) + " " + units);
        return 1;
    }
    CliMessage(clip, std::to_string(played) + " of " + std::to_string(total) + " " + units + " written to " +
                         std::to_string(files) + " file(s)");
    return 0;
}

int AudioExport(const std::string& clip, const std::string& out, int threads)
{
    CAudioDecodePath path;
    CWavOutput wav(out);
    uint64_t blocks = 0, played = 0;
    std::vector<uint8_t> payload;
    const auto decode = [&](const FRAME_RECORD& r) {
        ++blocks;
        AUDIO_PCM pcm{};
        if (!DecodeExportAudioBlock(path, r, payload, &pcm))
            return;
        ++played;
        wav.Add(path, pcm, blocks);
    };
    CClipWalker walker;
    if (threads <= 1) {
        walker.Run(clip, {}, decode);
    } else {
        // One decoding thread takes the batches in the order they are read.
        CWorkPool<AUDIO_BATCH> decoder(1, 4, [&](AUDIO_BATCH& batch, int) {
            for (const FRAME_RECORD& r : batch.records)
                decode(r);
        });
        AUDIO_BATCH batch;
        walker.Run(clip, {}, [&](const FRAME_RECORD& r) {
            batch.payloads.emplace_back(r.payload, r.payload + r.payloadLength);
            batch.records.push_back(r);
            if (batch.records.size() == kBatchRecords) {
                for (size_t i = 0; i < batch.records.size(); ++i)
                    batch.records[i].payload = batch.payloads[i].data();
                decoder.Submit(std::move(batch));
                batch = AUDIO_BATCH{};
            }
        });
        for (size_t i = 0; i < batch.records.size(); ++i)
            batch.records[i].payload = batch.payloads[i].data();
        decoder.Submit(std::move(batch));
        decoder.Finish();
    }
    const bool writeFailed = !wav.Finish();
    return ReportAudio(clip, out, walker.End(), writeFailed, played, blocks, "audio blocks", wav.Files());
}

}  // namespace

int AudioAvi(const std::string& clip, const std::string& out)
{
    // The AVI step gathers each frame's audio interval and hands the runs to
    // the player untimed; a run still held back at the end is never played.
    CAudioDecodePath path;
    CWavOutput wav(out);
    CAviAudioAssembly assembly;
    uint64_t runs = 0, played = 0;
    CAviClipWalker walker;
    walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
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
    return ReportAudio(clip, out, walker.End(), writeFailed, played, runs, "audio runs", wav.Files());
}

void AddAudioCommand(CLI::App& app)
{
    auto o = std::make_shared<AUDIO_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("audio", "write a clip's sound as WAV, as the player would play it");
    cmd->add_option("CLIP", o->clip, "the clip")->required()->type_name("");
    cmd->add_option("-o,--out", o->out, "the WAV file; OUT-2.wav, ... follow when the format changes")
        ->required()
        ->type_name("FILE.wav");
    SetExitCodes(cmd, "  0  the sound was written (a clip ending inside a frame header is read up\n"
                      "     to there, with a warning)\n"
                      "  1  the clip has no playable audio\n"
                      "  2  the clip could not be read or is damaged, or the file could not be written\n");
    AddThreadsOption(cmd, &o->threads);
    cmd->footer(cmd->get_footer() +
                "\nBlocks are decoded one after another (the decoders carry state from block\n"
                "to block); with more than one thread an export clip is read on one thread\n"
                "while another decodes and writes. The sound is the same for every N.\n");
    SetCommandRun(cmd, [o] {
        return IsAviClip(o->clip) ? AudioAvi(o->clip, o->out) : AudioExport(o->clip, o->out, ThreadCount(o->threads));
    });
}
