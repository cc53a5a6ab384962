// The main window in-process: its description, start-up and handlers.
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"
#include "qt_support.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Creates the window the way the program does, in a scratch working folder
// that holds the shipped palette unless asked otherwise.
class MainWindow : public ::testing::Test {
protected:
    void create(bool withPalette)
    {
        if (withPalette)
            std::filesystem::copy_file(TARNSCOPE_DATA_DIR "/fade2.pal", dir.file("fade2.pal"));
        // The poller may outlive this test; it must not reach into it then.
        whenModal([seen = unexpectedModal](QWidget* w) {
            *seen = true;
            w->close();
        }, 20);
        Application->CreateForm(Form1);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }
    ScratchDir dir;
    std::shared_ptr<bool> unexpectedModal = std::make_shared<bool>(false);
};

}  // namespace

// What a person sees of the shown window: its title and frame, a dark
// 400 x 400 display at (8, 8) of the client area and nothing else but the
// Start/Stop button at (200, 440), a File menu holding Exit.
TEST_F(MainWindow, ShowsTheDisplayTheButtonAndTheMenu)
{
    create(true);
    Form1->Show();
    QCoreApplication::processEvents();
    QMainWindow* window = qtWindow(*Form1);
    EXPECT_EQ(window->windowTitle(), "Tarnscope");
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // The client area as it is painted.
    QWidget* client = qtClient(*Form1);
    const QImage shot = client->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(420, 471));
    std::ifstream file(TARNSCOPE_DATA_DIR "/fade2.pal", std::ios::binary);
    char rgb[3];
    file.read(rgb, 3);
    const QRgb dark = qRgb(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]));
    const QRect display(8, 8, 400, 400);
    QRect drawn;  // what differs from the form's own background
    const QRgb background = shot.pixel(2, 2);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (display.contains(x, y))
                ASSERT_EQ(c, dark) << "display pixel " << x << "," << y;
            else if (c != background)
                drawn |= QRect(x, y, 1, 1);
        }
    EXPECT_NE(background, dark);
    EXPECT_EQ(drawn, QRect(200, 440, 75, 25)) << "only the button is drawn outside the display";

    auto* button = client->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&Start/Stop");
    EXPECT_EQ(button->font().pixelSize(), 11) << "the form's small sans-serif font";
    EXPECT_TRUE(button->hasFocus());

    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "&File");
    ASSERT_NE(menus[0]->menu(), nullptr);
    const QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "E&xit");
}

TEST_F(MainWindow, StartUpPreparesPagesPaletteAndState)
{
    SweepCounter = 77;
    TargetX = TargetY = PrevTargetX = PrevTargetY = -1;
    create(true);
    EXPECT_FALSE(*unexpectedModal);
    EXPECT_FALSE(Form1->Visible()) << "the window shows only when the program runs";
    TXImage3* xmg = Form1->xmg;
    EXPECT_EQ(xmg->FPalFileName, "fade2.pal");
    for (int page : {0, 1}) {
        EXPECT_EQ(xmg->FPages[page]->Width(), 400);
        EXPECT_EQ(xmg->FPages[page]->Height(), 400);
        EXPECT_EQ(xmg->FRowTables[page].height(), 400);
        EXPECT_EQ(xmg->FRowTables[page].width(), 400);
    }
    EXPECT_EQ(xmg->FPages[2]->Width(), 0);
    EXPECT_EQ(xmg->FRowTables[2].height(), 0);

    std::ifstream file(TARNSCOPE_DATA_DIR "/fade2.pal", std::ios::binary);
    uint8_t expected[1024];
    file.read(reinterpret_cast<char*>(expected), 1024);
    EXPECT_TRUE(std::equal(expected, expected + 1024, xmg->FRawPalette));
    EXPECT_EQ(xmg->FPalBlocks[1]->palPalEntry[248].peGreen, expected[4 * 248 + 1]);

    // The picture is 400 x 400 and shows page 0 as it was, code 0 everywhere.
    ASSERT_NE(qtPicture(*xmg), nullptr);
    EXPECT_EQ(qtPicture(*xmg)->width(), 400);
    EXPECT_EQ(qtPicture(*xmg)->height(), 400);
    const uint32_t background = (expected[0] << 16) | (expected[1] << 8) | expected[2];
    for (auto [x, y] : {std::pair{0, 0}, {399, 399}, {200, 200}, {0, 399}})
        EXPECT_EQ(xmg->Canvas()->PixelRGB(x, y), background);

    // The sweep waits, stopped, for its 10 ms tick.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 10);
    EXPECT_EQ(SweepCounter, 10);
    EXPECT_EQ(TargetX, 100);
    EXPECT_EQ(TargetY, 250);
    EXPECT_EQ(PrevTargetX, 100);
    EXPECT_EQ(PrevTargetY, 250);
}

TEST_F(MainWindow, WithoutPaletteFileStartsSilentlyInBlack)
{
    create(false);
    EXPECT_FALSE(*unexpectedModal);
    for (uint8_t b : Form1->xmg->FRawPalette)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(Form1->xmg->Canvas()->PixelRGB(123, 321), 0u);
}

TEST_F(MainWindow, StartStopAndMenuSwitchTheTimer)
{
    create(true);
    TTimer* timer = Form1->Timer1;
    Form1->Button2Click(Form1->Button2);
    EXPECT_TRUE(timer->Enabled());
    whenModal([](QWidget* w) { w->close(); });  // declines the snapshot
    Form1->Button2->Click();  // stopping offers the snapshot
    EXPECT_FALSE(timer->Enabled());
    Form1->Button2->Click();
    EXPECT_TRUE(timer->Enabled());

    // Opening the File menu stops the sweep, and the next click starts it.
    Form1->Show();
    qtMenu(*Form1->File1)->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->Enabled());
    qtMenu(*Form1->File1)->close();
    Form1->Button2->Click();
    EXPECT_TRUE(timer->Enabled());

    qtAction(*Form1->Exit1)->trigger();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(Form1->Visible());
}

TEST_F(MainWindow, SaveDialogStartsInTheWorkingDirectory)
{
    create(true);
    std::string startedIn;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        startedIn = d->directory().absolutePath().toStdString();
        d->reject();
    });
    EXPECT_FALSE(Form1->SaveDialog1->Execute());
    EXPECT_EQ(QDir(QString::fromStdString(startedIn)), QDir(QString::fromStdString(dir.path())));
}
