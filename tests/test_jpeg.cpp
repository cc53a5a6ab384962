// TJPEGImage: what it writes, and that a failed save loses nothing.
#include "graphics.h"
#include "jpeg.h"
#include "qt_support.h"

#include "jpeg_reference.h"
#include "ordinary_user.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// An image control with an asymmetric picture of odd size, so that a flip,
// a swapped channel or a wrong row pitch cannot pass.
class Picture : public ::testing::Test {
protected:
    Picture()
    {
        image.SetBounds(0, 0, 37, 23);
        image.Canvas();
        QImage& pic = *qtPicture(image);
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                pic.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) & 255));
        pic.setPixel(0, 0, qRgb(255, 0, 0));
    }
    std::string file(const std::string& name) const { return (dir.path() + "/" + name.c_str()).toStdString(); }
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TImage image{nullptr};
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Picture, WritesWhatLibjpegMakesOfTheCopyTakenAtAssign)
{
    const std::vector<uint8_t> expected = jpegref::compress(jpegref::fromQImage(*qtPicture(image)), 90);
    TJPEGImage jpeg;
    EXPECT_EQ(jpeg.CompressionQuality, 90);
    jpeg.Assign(&image);
    EXPECT_EQ(jpeg.Width(), 37);
    EXPECT_EQ(jpeg.Height(), 23);
    // Drawing after Assign does not reach the copy.
    qtPicture(image)->fill(Qt::black);
    jpeg.SaveToFile(file("a.jpg"));

    EXPECT_EQ(bytesOf(file("a.jpg")), expected)
        << "24-bit colour, default parameters, quality 90 with baseline tables";
    bool progressive = true;
    const jpegref::Rgb decoded = jpegref::decodeFile(file("a.jpg"), &progressive);
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 23);
    EXPECT_EQ(decoded.components, 3);
    EXPECT_FALSE(progressive);
    EXPECT_EQ(listing(), std::vector<std::string>{"a.jpg"});
}

TEST_F(Picture, ReplacesAnExistingFileKeepingItsPermissionsAndLinks)
{
    std::ofstream(file("old.jpg")) << "the old file";
    fs::permissions(file("old.jpg"), fs::perms(0640));
    fs::create_symlink("old.jpg", file("link.jpg"));
    TJPEGImage jpeg;
    jpeg.Assign(&image);

    jpeg.SaveToFile(file("link.jpg"));
    EXPECT_TRUE(fs::is_symlink(file("link.jpg")));
    EXPECT_EQ(jpegref::decodeFile(file("old.jpg")).width, 37);
    EXPECT_EQ(fs::status(file("old.jpg")).permissions(), fs::perms(0640));
    EXPECT_EQ(listing(), (std::vector<std::string>{"link.jpg", "old.jpg"}));

    // A link to a file not there yet makes that file and stays a link.
    fs::create_symlink("new.jpg", file("ahead.jpg"));
    jpeg.SaveToFile(file("ahead.jpg"));
    EXPECT_TRUE(fs::is_symlink(file("ahead.jpg")));
    EXPECT_EQ(jpegref::decodeFile(file("new.jpg")).width, 37);
}

TEST_F(Picture, AFileThatCannotBeCreatedIsReportedAndNothingChanges)
{
    fs::create_directory(file("taken.jpg"));
    std::ofstream(file("protected.jpg")) << "kept";
    fs::permissions(file("protected.jpg"), fs::perms(0444));
    ASSERT_EQ(::mkfifo(file("pipe.jpg").c_str(), 0666), 0);
    // Writable for anyone: only the file's own protection may stop the save.
    fs::permissions(dir.path().toStdString(), fs::perms(0777));
    struct Case {
        std::string name;
        bool asOrdinaryUser;
    } cases[] = {
        {file("no/such/folder/x.jpg"), false},
        {file("taken.jpg"), false},  // a folder
        {file("pipe.jpg"), false},   // nor is a pipe or a device by a file
        {file("protected.jpg"), false},  // nobody may write it: the superuser neither
        {file("protected.jpg"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        jpeg.Assign(&image);
        std::optional<OrdinaryUser> user;
        if (c.asOrdinaryUser)
            user.emplace();
        try {
            jpeg.SaveToFile(c.name);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + c.name);
        }
        user.reset();
        EXPECT_EQ(listing(), (std::vector<std::string>{"pipe.jpg", "protected.jpg", "taken.jpg"}));
    }
    EXPECT_TRUE(fs::is_empty(file("taken.jpg")));
    EXPECT_EQ(bytesOf(file("protected.jpg")), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_TRUE(fs::is_fifo(file("pipe.jpg")));
}

TEST_F(Picture, AWriteThatFailsPartWayLeavesTheOldFileAndSurvivesTheSignal)
{
    std::ofstream(file("keep.jpg")) << "the old file";  // 12 bytes, under the limit
    TJPEGImage jpeg;
    jpeg.Assign(&image);
    // Writing past the limit raises SIGXFSZ, whose default ends the process;
    // the save must fail with an error instead. Nothing else writes a file
    // while the limit holds.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    try {
        jpeg.SaveToFile(file("keep.jpg"));
    } catch (const Exception& e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(error, "Cannot write file " + file("keep.jpg") + ": File too large");
    const std::string oldText = "the old file";
    EXPECT_EQ(bytesOf(file("keep.jpg")), std::vector<uint8_t>(oldText.begin(), oldText.end()));
    EXPECT_EQ(listing(), std::vector<std::string>{"keep.jpg"}) << "no temporary file is left";
    struct sigaction action {};
    ::sigaction(SIGXFSZ, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "ignored only while writing";
}

TEST(TJPEGImage, AnImageWithoutPictureIsNotSaved)
{
    QTemporaryDir dir;
    TImage image(nullptr);
    TJPEGImage jpeg;
    jpeg.Assign(&image);
    EXPECT_TRUE(jpeg.Empty());
    const std::string name = (dir.path() + "/empty.jpg").toStdString();
    EXPECT_THROW(jpeg.SaveToFile(name), Exception);
    EXPECT_FALSE(fs::exists(name));
}
