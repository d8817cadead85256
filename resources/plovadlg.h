/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- shell ---- */
/* Strings: program title and title line */
#define IDS_PROGRAM_TITLE 2021
#define IDS_PROGRAM_REVISION 2022

/* Strings: message-box captions */
#define IDS_CAPTION_OPEN 100
#define IDS_CAPTION_OPENING_FILE 101
#define IDS_CAPTION_MEMORY 102
#define IDS_CAPTION_ERROR 103
#define IDS_CAPTION_CANCELLING_JOB 104
#define IDS_CAPTION_WARNING 105
#define IDS_CAPTION_PRINTER_ERROR 108
#define IDS_CAPTION_SAVE_SETTINGS 109
#define IDS_CAPTION_POSTSCRIPT_ERROR 110
#define IDS_CAPTION_LAYOUT 111
#define IDS_CAPTION_ENVIRONMENT 112
#define IDS_CAPTION_TILING_ERROR 113
#define IDS_CAPTION_INFORMATION 114
#define IDS_CAPTION_SPOT_COLORS 115
#define IDS_CAPTION_MULTIPAGE 116
#define IDS_CAPTION_ICC_ERROR 117

/* Strings: start-up and shut-down messages */
#define IDS_DC_NOT_AVAILABLE 203
#define IDS_MEMORY_ALLOCATION_ABORT 204
#define IDS_ABORT_PROCESS 209
#define IDS_FOLDER_NOT_FOUND 346
#define IDS_LIN_TARGET_ERROR 350
#define IDS_JOBQ_NOT_CREATED 354
#define IDS_FOLDER_CHANGED 676

/* Strings: folder names below the program folder */
#define IDS_FOLDER_PROFILE 2052
#define IDS_FOLDER_INPUT 2053
#define IDS_FOLDER_OUTPUT 2054
#define IDS_FOLDER_BITMAPS 2055

/* Strings: label texts of the text table (file-dialog filters, inks, words) */
#define IDS_CMYK 2042
#define IDS_WORD_OF 2201
#define IDS_WORD_FROM 2202
#define IDS_WORD_TO 2204
#define IDS_FILTER_LABEL_FIRST 2301 /* 2301-2318, "Illustrations" .. "JPEG Compressed Files" */
#define IDS_FILTER_PATTERN_FIRST 2319 /* 2319-2340 and 2343, "*.ct" .. "*.jpg" */
#define IDS_PATTERN_ALL 2330
#define IDS_PATTERN_ENV 2331
#define IDS_PATTERN_QLF 2343
#define IDS_INK_CYAN 2751
#define IDS_INK_MAGENTA 2752
#define IDS_INK_YELLOW 2753
#define IDS_INK_BLACK 2754
#define IDS_INK_BRIGHTNESS 2755
#define IDS_INK_KIND_LIGHT 2766
#define IDS_INK_KIND_SPOT 2767
#define IDS_INK_KIND_CONVERTED 2768
#define IDS_FIT_BEST 4489
#define IDS_FIT_BEST_HORIZONTAL 4490
#define IDS_FIT_BEST_VERTICAL 4491
#define IDS_NOT_INSTALLED 30100
#define IDS_UNDEFINED 30101

/* Icon, cursors, bitmaps */
#define IDI_PROGRAM 1
#define IDR_ACCELERATORS 1
#define IDC_PREVIEW_CURSOR 5019
#define IDC_QUEUE_CURSOR 5020
#define IDB_SPLASH 5005

#endif
