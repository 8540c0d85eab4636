// Where the export reader hands what it reads: CRecordSink takes the queued
// video frames and assembled audio blocks (the frame queue implements it),
// CClipReport takes the clip-level results of an open and the invalid-file
// report (the player's window implements it). Both are called with the
// playback thread's file lock held.
#pragma once

#include <cstdint>
#include <string>

#include "app/clipfiles/frame_header.h"

class CRecordSink {
public:
    virtual ~CRecordSink() = default;
    // Copies everything into a new record; the payload length is the
    // header's. Returns false when memory runs out.
    virtual bool PushVideo(int family, int timeMode, const TIME_STAMP& stamp,
                           const FRAME_HEADER& header, const uint8_t checkBlock[16],
                           uint16_t checkValue, uint32_t recordIndex, const uint8_t* payload) = 0;
    // The header's payload length is at most AUDIO_RECORD_MAX.
    virtual bool PushAudio(int family, int timeMode, const TIME_STAMP& stamp,
                           const FRAME_HEADER& header, const uint8_t* payload) = 0;
};

class CClipReport {
public:
    virtual ~CClipReport() = default;
    // The file cannot be used (shown as "INVALIDE" with the stop action);
    // detail: the reader's reason, in English ("" when none).
    virtual void ReportInvalidFile(const std::string& detail) = 0;
    // An open starts: no total yet.
    virtual void ClearClipTotal() = 0;
    // An open succeeded: the clip's total, IP camera, bank name and path.
    virtual void SetClipFacts(int totalRecords, int ipCamera, const std::string& bankName,
                              const std::string& path) = 0;
};
