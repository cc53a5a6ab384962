// JPEG export of an image control's picture, on libjpeg.
#pragma once

#include "forms.h"

#include <memory>
#include <string>

class QImage;
class TImage;

// A copy of a picture that can be saved as a JPEG file: 24-bit colour, three
// components, sequential, libjpeg's default parameters at CompressionQuality
// with baseline tables forced.
class TJPEGImage : public TObject {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // libjpeg's quality scale, 1 to 100.
    int CompressionQuality = 90;

    // Takes a copy of the image control's own picture (the last frame shown);
    // a control that has no picture yet gives an empty copy.
    void Assign(const TImage* image);
    int Width() const;
    int Height() const;
    bool Empty() const;

    // Compresses the copy and writes fileName, replacing an existing file only
    // once the new one is complete; raises Exception("Cannot create file <name>")
    // when the file cannot be created (and a clear Exception for any other write
    // failure). On failure an existing file is left as it was and nothing of
    // the new one remains.
    void SaveToFile(const std::string& fileName);

private:
    // Shares the picture's pixels until the control draws its next frame,
    // which then writes into pixels of its own.
    std::unique_ptr<QImage> picture_;
};
