// The PDF structure scanner: page count and first page box from the trailer,
// the classic cross-reference tables, the catalog and the page tree, without
// the interpreter. No system header here.
#pragma once
#include <stdint.h>

struct ByteSource;

// 1 when the structure was read: pageCount the root /Count, box x0 y0 x1 y1 of
// the first usable page in whole points after cropping and rotation.
int ScanPdfStructure(ByteSource* file, uint8_t* buffer, uint32_t bufferSize, uint32_t* pageCount, int32_t box[4]);

// Fallback for PDF files the scanner cannot read (cross-reference streams,
// damaged tables): set by the interpreter layer; 1 with the page count and the
// first page's box (x0 y0 x1 y1 in points, after cropping and rotation).
typedef int (*PdfInterpreterScan)(ByteSource* file, const char* path, uint32_t* pageCount, double box[4]);
extern PdfInterpreterScan gPdfInterpreterScan;
