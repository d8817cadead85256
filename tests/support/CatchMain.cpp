// The one translation unit that holds Catch2's main (slow to compile, so
// alone). It also makes sure no test ever blocks on a modal message box: a box
// that no recorder of the test expects is printed and answered with OK.
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstdio>
#include "shell/MainWindow.h"

static int AnswerUnexpectedBox(UINT textId, UINT captionId, const char* extraText, UINT) {
    std::fprintf(stderr, "unexpected message box: text %u, caption %u%s%s\n", textId, captionId,
                 extraText && *extraText ? ", extra: " : "", extraText ? extraText : "");
    return IDOK;
}

static const bool gUnexpectedBoxesAnswered = (gMessageBoxRecorder = AnswerUnexpectedBox, true);
