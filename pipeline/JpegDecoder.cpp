// The libjpeg layer: probing a stream, decoding it row by row, over a data
// source that reads the job file through its byte source. Errors return to
// the call's recovery point; warnings go to the messages window (the first of
// each image). Warnings that mean corrupt entropy data mark the decode
// corrupt, so that the job stops instead of printing garbage; the premature
// end of the file is only a warning (the library supplies the rest).
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
#include <jerror.h>
#include "pipeline/ByteSource.h"
#include "pipeline/JpegReader.h"
#include "pipeline/ReaderServices.h"

struct QmJpegError {
    jpeg_error_mgr manager;
    jmp_buf* recovery;   // recovery point of the call in progress
    int corrupt;         // a warning said the entropy data are corrupt
    int ended;           // the file ended early (the rest decodes as the library supplies it)
    int decoding;        // 1 while rows are decoded (start and scanlines)
};

struct QmJpegSource {
    jpeg_source_mgr manager;
    ByteSource* file;
    JOCTET* buffer;      // the caller's buffer, holding the first bytes of the stream
    uint32_t limit;      // bytes the caller's buffer held
    JOCTET refill[4096]; // later reads: a buffer of its own, so that a small
                         // caller's buffer does not starve the decoder
};

// The libjpeg objects that follow a JpegDecodeRecord.
struct JpegObjects {
    jpeg_decompress_struct decompressor;
    QmJpegError error;
    QmJpegSource source;
    JSAMPROW rowPointer;
};

uint32_t GetJpegDecoderSize(void)
{
    return (uint32_t)sizeof(JpegObjects);
}

static void ExitToRecovery(j_common_ptr common)
{
    QmJpegError* error = (QmJpegError*)common->err;
    longjmp(*error->recovery, 1);
}

static void OutputJpegMessage(j_common_ptr common)
{
    char text[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, text);
    ShowMessageLine(0, text);
}

static void EmitJpegMessage(j_common_ptr common, int level)
{
    QmJpegError* error = (QmJpegError*)common->err;
    if (level < 0) {
        int code = error->manager.msg_code;
        if (code == JWRN_JPEG_EOF)
            error->ended = 1;
        else if (error->decoding && !(error->ended && code == JWRN_HIT_MARKER))
            error->corrupt = 1; // a marker inside the data is the cut's doing once the file ended
        if (error->manager.num_warnings == 0)
            (*error->manager.output_message)(common);
        error->manager.num_warnings++;
    }
}

static void InitJpegErrorManager(QmJpegError* error, jmp_buf* recovery)
{
    memset(error, 0, sizeof *error);
    jpeg_std_error(&error->manager);
    error->manager.trace_level = 0;
    error->manager.error_exit = ExitToRecovery;
    error->manager.output_message = OutputJpegMessage;
    error->manager.emit_message = EmitJpegMessage;
    error->recovery = recovery;
}

static void InitSource(j_decompress_ptr) {}
static void TermSource(j_decompress_ptr) {}

// Refills the caller's buffer from the file; at the end inserts an end marker.
static boolean FillSource(j_decompress_ptr decompressor)
{
    QmJpegSource* source = (QmJpegSource*)decompressor->src;
    int64_t n = ReadSource(source->file, source->refill, sizeof source->refill);
    if (n < 0)
        ERREXIT(decompressor, JERR_FILE_READ);
    if (n <= 0) {
        WARNMS(decompressor, JWRN_JPEG_EOF);
        source->refill[0] = 0xFF;
        source->refill[1] = JPEG_EOI;
        n = 2;
    }
    source->manager.next_input_byte = source->refill;
    source->manager.bytes_in_buffer = (size_t)n;
    return TRUE;
}

static void SkipSource(j_decompress_ptr decompressor, long count)
{
    QmJpegSource* source = (QmJpegSource*)decompressor->src;
    while (count > 0) {
        if (count <= (long)source->manager.bytes_in_buffer) {
            source->manager.next_input_byte += count;
            source->manager.bytes_in_buffer -= (size_t)count;
            return;
        }
        count -= (long)source->manager.bytes_in_buffer;
        FillSource(decompressor);
    }
}

static void AttachSource(j_decompress_ptr decompressor, QmJpegSource* source, ByteSource* file, uint8_t* buffer,
                         uint32_t bytes)
{
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillSource;
    source->manager.skip_input_data = SkipSource;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.next_input_byte = buffer;
    source->manager.bytes_in_buffer = bytes;
    source->file = file;
    source->buffer = buffer;
    source->limit = bytes < 2 ? 2 : bytes;
    decompressor->src = &source->manager;
}

static int AcceptDimensions(const jpeg_decompress_struct* d)
{
    return d->output_width > 0 && d->output_height > 0 && d->output_components >= 1 && d->output_components <= 4;
}

int ProbeJpegStream(ByteSource* file, uint8_t* buffer, uint32_t bytes, JpegImageInfo* info)
{
    memset(info, 0, sizeof *info);
    JpegObjects* objects = (JpegObjects*)calloc(1, sizeof(JpegObjects));
    if (!objects)
        return 0;
    jmp_buf recovery;
    jpeg_decompress_struct* d = &objects->decompressor;
    volatile int created = 0;
    int accepted = 0;
    InitJpegErrorManager(&objects->error, &recovery);
    d->err = &objects->error.manager;
    if (setjmp(recovery) == 0) {
        jpeg_create_decompress(d);
        created = 1;
        AttachSource(d, &objects->source, file, buffer, bytes);
        jpeg_save_markers(d, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(d, JPEG_APP0 + 2, 0xFFFF);
        jpeg_save_markers(d, JPEG_APP0 + 13, 0xFFFF);
        jpeg_read_header(d, TRUE);
        jpeg_calc_output_dimensions(d);
        info->width = d->output_width;
        info->height = d->output_height;
        info->components = (uint32_t)d->output_components;
        accepted = AcceptDimensions(d);
        if (accepted) {
            JpegMarkerData markers[64];
            int count = 0;
            for (jpeg_saved_marker_ptr m = d->marker_list; m && count < 64; m = m->next) {
                markers[count].marker = m->marker;
                markers[count].length = m->data_length;
                markers[count].data = m->data;
                count++;
            }
            info->decompressor = d;
            GetJpegResolutionFromMarkers(markers, count, d->saw_JFIF_marker ? d->density_unit : 0, d->X_density,
                                         d->Y_density, info);
            CollectJpegIccProfileFromMarkers(markers, count, info);
            info->decompressor = NULL;
        }
    } else {
        accepted = 0;
    }
    if (created)
        jpeg_destroy_decompress(d);
    free(objects);
    if (!accepted) {
        free(info->profile);
        info->profile = NULL;
    }
    return accepted;
}

static JpegObjects* ObjectsOf(JpegDecodeRecord* decode)
{
    return (JpegObjects*)(decode + 1);
}

int StartJpegDecode(JpegDecodeRecord* decode, ByteSource* file, uint8_t* buffer, uint32_t bytes)
{
    JpegObjects* objects = ObjectsOf(decode);
    jpeg_decompress_struct* d = &objects->decompressor;
    jmp_buf recovery;
    int ok = 0;
    memset(objects, 0, sizeof *objects);
    InitJpegErrorManager(&objects->error, &recovery);
    d->err = &objects->error.manager;
    decode->decompressor = d;
    decode->errorManager = &objects->error;
    decode->source = &objects->source;
    decode->rowPointers = (uint8_t**)&objects->rowPointer;
    decode->rowsRead = 0;
    if (setjmp(recovery) == 0) {
        jpeg_create_decompress(d);
        decode->flags |= 2; // created: destroyed by FinishJpegDecode
        AttachSource(d, &objects->source, file, buffer, bytes);
        jpeg_read_header(d, TRUE);
        jpeg_calc_output_dimensions(d);
        if (AcceptDimensions(d)) {
            decode->width = d->output_width;
            decode->height = d->output_height;
            decode->components = (uint32_t)d->output_components;
            objects->error.decoding = 1;
            jpeg_start_decompress(d);
            ok = 1;
        }
    }
    objects->error.recovery = NULL;
    if (ok)
        decode->flags |= 1;
    else
        decode->flags &= ~1u;
    return ok;
}

int ReadJpegScanlines(JpegDecodeRecord* decode)
{
    JpegObjects* objects = ObjectsOf(decode);
    jpeg_decompress_struct* d = &objects->decompressor;
    if (!(decode->flags & 1))
        return 0;
    if (decode->rowsRead >= decode->height)
        return 1;
    jmp_buf recovery;
    objects->error.recovery = &recovery;
    int ok = 0;
    if (setjmp(recovery) == 0) {
        objects->rowPointer = decode->row;
        ok = jpeg_read_scanlines(d, &objects->rowPointer, 1) == 1;
        if (ok)
            decode->rowsRead++;
    }
    objects->error.recovery = NULL;
    if (objects->error.corrupt)
        ok = 0;
    return ok;
}

int JpegDecodeCorrupt(JpegDecodeRecord* decode)
{
    return (decode->flags & 2) && ObjectsOf(decode)->error.corrupt;
}

void FinishJpegDecode(JpegDecodeRecord* decode, int aborted)
{
    if (!decode || !(decode->flags & 2))
        return;
    JpegObjects* objects = ObjectsOf(decode);
    jmp_buf recovery;
    objects->error.recovery = &recovery;
    if (setjmp(recovery) == 0) {
        if ((decode->flags & 1) && !aborted && decode->rowsRead >= decode->height)
            jpeg_finish_decompress(&objects->decompressor);
    }
    objects->error.recovery = &recovery;
    if (setjmp(recovery) == 0)
        jpeg_destroy_decompress(&objects->decompressor);
    objects->error.recovery = NULL;
    decode->flags &= ~3u;
}
