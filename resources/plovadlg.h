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
#define IDS_PRINTERS_NOT_LISTED 285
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

/* ---- util ---- */
/* Strings: files, units, dates and times, messages window */
#define IDS_MESSAGES_TITLE 124
#define IDS_FILE_NOT_FOUND 200
#define IDS_READ_ERROR 201
#define IDS_WRITE_ERROR 202
#define IDS_NO_MESSAGE_BUFFER 232
#define IDS_LIST_MEMORY 300
#define IDS_ERROR_CODE 647
#define IDS_ELAPSED_TIME 2028
#define IDS_WRITE_LOG_FILE 2256
#define IDS_UNIT_PICAS 2551
#define IDS_UNIT_INCHES 2553
#define IDS_UNIT_FEET 2554
#define IDS_UNIT_MM 2555
#define IDS_UNIT_CM 2556
#define IDS_UNIT_M 2557
#define IDS_UNIT_PIXELS 2558
#define IDS_WORD_COPY 2565
#define IDS_MONTH_FIRST 2567 /* 2567-2578, "Jan" .. "Dec" */
#define IDS_WEEKDAY_FIRST 2579 /* 2579-2585, "Sun" .. "Sat" */
#define IDS_TIME_AM 2586
#define IDS_TIME_PM 2587
#define IDS_MINUTES 2588
#define IDS_SECONDS 2589
#define IDS_PRINTER_NOT_READY 4191
#define IDS_CANCEL_PRINT 4192
/* Dialog PRTERROR and its controls */
#define IDC_PRTERROR_TEXT 3633
/* Commands of the main window used here (identical to their owner's) */
#define CMD_TOGGLE_LOG_FILE 44
#define CMD_MESSAGE_LINE 58
#define CMD_SHOW_PRINTER_ERROR 59
#define CMD_CLOSE_PRINTER_ERROR 60

#endif

/* ---- bandpath ---- */
#define IDS_HIGH_QUALITY_SCREENING_ERROR 348
