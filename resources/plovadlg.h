/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- Strings: program ---- */
#define IDS_PROGRAM_TITLE 1
#define IDS_PROGRAM_REVISION 2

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
