// The playback thread's messages and control codes.
#pragma once

enum : int {
    MSG_OPEN_EXPORT = 1124,  // open the export file named by the window
    MSG_CONTROL = 1125,      // wParam: control code, lParam: argument
    MSG_OPEN_AVI = 1126,     // open the AVI file named by the window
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
};

enum : int {
    CLIP_NONE = -1,
    CLIP_EXPORT = 0,
    CLIP_AVI = 1,
};
