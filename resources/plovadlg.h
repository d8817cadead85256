/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- Strings: program ---- */
#define IDS_PROGRAM_TITLE 1
#define IDS_PROGRAM_REVISION 2

/* ---- interp ---- */
#define IDS_INTERP_NO_JOB 208
#define IDS_INTERP_INIT_ERROR 224
#define IDS_INTERP_TEMP_FILE 246
#define IDS_INTERP_MEMORY_CHECK 263
#define IDS_INTERP_FONT_CANCEL 299
#define IDS_INTERP_RIP_DELAY 661
#define IDS_INTERP_SUSPEND_RIP 662
#define IDS_INTERP_WAIT_LAST_BAND 663
#define IDS_INTERP_RIP_RUNNING 664
#define IDS_INTERP_LAST_BAND_DONE 665
#define IDS_INTERP_REVISION 2027
#define IDS_INTERP_BUILDING_DISPLAY 2029
#define IDS_INTERP_INTERPRETING 2030
#define IDS_INTERP_SENDING 2031
#define IDS_INTERP_PRESS_ESC 2065
#define IDS_INTERP_MESSAGE 31000
#define IDS_INTERP_THREAD_FAILED 31001
#define IDS_INTERP_EVENT_FAILED 31002
#define IDS_INTERP_LINE_CONTINUED 31003

#endif
