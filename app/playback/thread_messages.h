// The playback thread's messages and control codes.
#pragma once

enum : int {
    MSG_OPEN_EXPORT = 1124,  // open the export file named in the message
    MSG_CONTROL = 1125,      // wParam: control code, lParam: argument
    MSG_OPEN_AVI = 1126,     // open the AVI file named in the message
    MSG_QUIT = 18,
};

enum : int {
    CONTROL_PLAY = 1,
    CONTROL_PAUSE = 3,
    CONTROL_STOP = 4,
    CONTROL_FIRST = 7,
    CONTROL_LAST = 8,
    CONTROL_SEEK = 9,
    CONTROL_CHECK_ON = 10,
    CONTROL_CHECK_OFF = 11,
    CONTROL_REPAINT = 12,
    // A clock step ended playback (the clip's end, a failure); argument: the
    // run it began in (PlayRun). A run started since makes it void.
    CONTROL_STEP_ENDED = 13,
    // Frame-exact navigation; none of them plays sound.
    CONTROL_EXACT_SEEK = 20,    // argument: video frame to show (0-based)
    CONTROL_STEP_FORWARD = 21,  // pauses, shows the next video frame
    CONTROL_STEP_BACK = 22,     // pauses, shows the previous video frame
    CONTROL_SET_SPEED = 23,     // argument: speed in quarters (1, 2, 4, 8, 16, 32)
    CONTROL_GO_TO_TIME = 24,    // argument: recording time, seconds since 1970 UTC (unsigned)
};

// Playback speeds in quarters of the clip's own pace.
enum : int {
    SPEED_QUARTER = 1,
    SPEED_HALF = 2,
    SPEED_NORMAL = 4,
    SPEED_DOUBLE = 8,
    SPEED_FOUR = 16,
    SPEED_EIGHT = 32,
};
inline bool IsPlaybackSpeed(int quarters)
{
    return quarters == 1 || quarters == 2 || quarters == 4 || quarters == 8 || quarters == 16 ||
           quarters == 32;
}

enum : int {
    CLIP_NONE = -1,
    CLIP_EXPORT = 0,
    CLIP_AVI = 1,
};
