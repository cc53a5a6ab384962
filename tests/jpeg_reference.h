// Bare libjpeg, for tests and benchmarks to hold the toolkit's JPEG saving
// against: the reference compression of a 24-bit picture, decoding a file,
// and the picture of an image control as 24-bit colour.
#pragma once

#include <QImage>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jpegref {

// A 24-bit picture, top row first, red, green, blue per pixel.
struct Rgb {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> bytes;
};

inline Rgb fromQImage(const QImage& image)
{
    Rgb out{image.width(), image.height(), 3, {}};
    out.bytes.reserve(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const QRgb p = image.pixel(x, y);
            out.bytes.insert(out.bytes.end(), {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
        }
    return out;
}

// libjpeg alone: default parameters, quality with baseline tables forced.
inline std::vector<uint8_t> compress(const Rgb& picture, int quality = 90)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(picture.bytes.data() +
                                        size_t(cinfo.next_scanline) * picture.width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

struct DecodeError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Reads an open JPEG file into out; false when libjpeg reports an error. Holds
// nothing with a destructor, so libjpeg's error exit may jump back here.
inline bool readJpeg(FILE* file, Rgb* out, bool* progressive)
{
    jpeg_decompress_struct cinfo;
    DecodeError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<DecodeError*>(c->err)->jump, 1); };
    err.pub.output_message = [](j_common_ptr) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    *progressive = jpeg_has_multiple_scans(&cinfo);
    jpeg_start_decompress(&cinfo);
    out->width = int(cinfo.output_width);
    out->height = int(cinfo.output_height);
    out->components = cinfo.output_components;
    const size_t stride = size_t(out->width) * out->components;
    out->bytes.resize(stride * out->height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->bytes.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes a JPEG file in its own colour space; empty when it is missing or no
// sound JPEG file.
inline Rgb decodeFile(const std::string& path, bool* progressive = nullptr)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    Rgb out;
    bool multiScan = false;
    const bool ok = readJpeg(file, &out, &multiScan);
    std::fclose(file);
    if (progressive)
        *progressive = multiScan;
    return ok ? out : Rgb{};
}

// Mean absolute difference per channel value of two pictures of one size.
inline double meanAbsDiff(const Rgb& a, const Rgb& b)
{
    if (a.bytes.size() != b.bytes.size() || a.bytes.empty())
        return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
    return sum / double(a.bytes.size());
}

}  // namespace jpegref
