/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- Strings: program ---- */
#define IDS_PROGRAM_TITLE 1
#define IDS_PROGRAM_REVISION 2

/* ---- colour ---- */
#define IDS_PROFILE_WRONG_SPACE 307
#define IDS_PROFILE_NOT_VALID 308
#define IDS_CMS_NOT_LOADED 310
#define IDS_INLINE_PROFILE_NUMBER 683
#define IDS_EMBEDDED_PROFILE_IN_USE 684
/* Used by the colour code, defined with their owners' strings. */
#ifndef IDS_CAPTION_ICC_ERROR
#define IDS_CAPTION_ICC_ERROR 117
#endif
#ifndef IDS_FILE_NOT_FOUND
#define IDS_FILE_NOT_FOUND 200
#endif
#ifndef IDS_INLINE_PROFILE_ERROR
#define IDS_INLINE_PROFILE_ERROR 349
#endif

#endif
