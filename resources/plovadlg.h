/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- Strings: program ---- */
#define IDS_PROGRAM_TITLE 1
#define IDS_PROGRAM_REVISION 2

/* ---- readers ---- */
#define IDS_FILE_NOT_FOUND 200
#define IDS_READ_ERROR 201
#define IDS_INVALID_ILLUSTRATION 206
#define IDS_BAD_BITS_PER_PIXEL 207
#define IDS_EARLY_END_OF_FILE 226
#define IDS_NO_BOUNDING_BOX 244
#define IDS_INLINE_PROFILE_ERROR 349
#define IDS_MOVING 657
#define IDS_TO_ERROR_QUEUE 660
#define IDS_CORRUPT_IMAGE_DATA 30900
#define IDS_JPEG_DATA_ERROR 30901

#endif
