/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- Strings: program ---- */
#define IDS_PROGRAM_TITLE 1
#define IDS_PROGRAM_REVISION 2

#endif

/* ---- bandpath ---- */
#define IDS_HIGH_QUALITY_SCREENING_ERROR 348
