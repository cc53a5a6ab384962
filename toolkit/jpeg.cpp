#include "jpeg.h"

#include "graphics.h"
#include "qt_support.h"
#include "safe_file.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// ---------------------------------------------------------------------------
// Compression into memory. libjpeg reports errors by calling error_exit, which
// must not return; we leave with longjmp. Everything between setjmp and the
// jump is C: compressPicture holds no object with a destructor, so the jump skips
// nothing that C++ would have to unwind.

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void leaveOnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not errors here and go nowhere (libjpeg would print them).
void ignoreMessage(j_common_ptr) {}

// A growable malloc'd buffer as libjpeg's destination; the caller frees data
// whether compression succeeded or not.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    unsigned char* data;
    size_t capacity;
    size_t size;  // bytes written, set when compression finishes
};

MemoryDestination* destinationOf(j_compress_ptr cinfo)
{
    return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void startBuffer(j_compress_ptr cinfo)
{
    MemoryDestination* dest = destinationOf(cinfo);
    dest->data = static_cast<unsigned char*>(std::malloc(dest->capacity));
    if (!dest->data)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean growBuffer(j_compress_ptr cinfo)
{
    MemoryDestination* dest = destinationOf(cinfo);
    // libjpeg calls this only when the whole buffer is full.
    const size_t used = dest->capacity;
    auto* bigger = static_cast<unsigned char*>(std::realloc(dest->data, used * 2));
    if (!bigger)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->data = bigger;
    dest->capacity = used * 2;
    dest->pub.next_output_byte = bigger + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

void finishBuffer(j_compress_ptr cinfo)
{
    MemoryDestination* dest = destinationOf(cinfo);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// The toolkit's pictures hold 32 bits per pixel, 0xffRRGGBB in native byte
// order; libjpeg-turbo turns such rows into 24-bit colour itself, with the
// same arithmetic as from packed RGB, so no converted copy is needed.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kPictureColorSpace = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kPictureColorSpace = JCS_EXT_XRGB;
#endif

// Compresses a 32-bit picture into dest as three-component colour. False with
// message filled in when libjpeg reports an error.
bool compressPicture(const uint8_t* top, size_t stride, int width, int height, int quality,
                     MemoryDestination* dest, char* message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = leaveOnError;
    err.pub.output_message = ignoreMessage;
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);

    dest->pub.init_destination = startBuffer;
    dest->pub.empty_output_buffer = growBuffer;
    dest->pub.term_destination = finishBuffer;
    cinfo.dest = &dest->pub;

    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kPictureColorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);

    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(top + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

TJPEGImage::TJPEGImage() : picture_(std::make_unique<QImage>()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TImage* image)
{
    const QImage* picture = image ? qtPicture(*image) : nullptr;
    if (!picture || picture->isNull())
        *picture_ = QImage();
    else if (picture->format() == QImage::Format_RGB32 || picture->format() == QImage::Format_ARGB32)
        *picture_ = *picture;
    else
        *picture_ = picture->convertToFormat(QImage::Format_RGB32);
}

int TJPEGImage::Width() const { return picture_->width(); }
int TJPEGImage::Height() const { return picture_->height(); }
bool TJPEGImage::Empty() const { return picture_->isNull(); }

void TJPEGImage::SaveToFile(const std::string& fileName)
{
    if (Empty())
        throw Exception("Cannot save an empty image to " + fileName);
    const QImage& picture = *picture_;
    MemoryDestination dest{};
    // Room for a typical picture at once; libjpeg asks for more if need be.
    dest.capacity = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()) / 4 + 4096;
    char message[JMSG_LENGTH_MAX] = {};
    const bool compressed =
        compressPicture(picture.constBits(), static_cast<size_t>(picture.bytesPerLine()), picture.width(),
                        picture.height(), CompressionQuality, &dest, message);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(dest.data, &std::free);
    if (!compressed)
        throw Exception("Cannot compress the image for " + fileName + ": " + message);
    replaceFile(fileName, dest.data, dest.size);
}
