// The main window in-process: its description, start-up and handlers.
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"

#include <QMainWindow>
#include <QFileDialog>
#include <QMenu>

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

TEST_F(MainWindow, FollowsTheWindowDescription)
{
    create(true);
    EXPECT_EQ(Form1->Caption(), "Tarnscope");
    EXPECT_EQ(Form1->ClientWidth(), 420);
    EXPECT_EQ(Form1->ClientHeight(), 471);
    EXPECT_EQ(Form1->BorderIcons(), unsigned(biSystemMenu | biMinimize));
    EXPECT_EQ(Form1->FormStyle(), TFormStyle::StayOnTop);
    EXPECT_EQ(Form1->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Form1->Font()->Height(), -11);

    struct Place {
        TControl* control;
        int left, top, width, height;
    };
    for (const Place& p : {Place{Form1->xmg, 8, 8, 400, 400}, Place{Form1->Button2, 200, 440, 75, 25}}) {
        EXPECT_EQ(p.control->Left(), p.left);
        EXPECT_EQ(p.control->Top(), p.top);
        EXPECT_EQ(p.control->Width(), p.width);
        EXPECT_EQ(p.control->Height(), p.height);
    }
    EXPECT_EQ(Form1->Button2->Caption(), "&Start/Stop\r\n");
    EXPECT_EQ(Form1->Button2->TabOrder(), 0);
    EXPECT_EQ(Form1->Timer1->Interval(), 10);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->File1->Caption(), "&File");
    ASSERT_EQ(Form1->File1->Count(), 1);
    EXPECT_EQ(Form1->File1->Items(0), Form1->Exit1);
    EXPECT_EQ(Form1->Exit1->Caption(), "E&xit");
    EXPECT_TRUE(Form1->SaveDialog1->Title.empty());
    EXPECT_TRUE(Form1->SaveDialog1->Filter.empty());
    EXPECT_TRUE(Form1->SaveDialog1->DefaultExt.empty());
    EXPECT_TRUE(Form1->SaveDialog1->InitialDir.empty());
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
    ASSERT_NE(xmg->Picture(), nullptr);
    EXPECT_EQ(xmg->Picture()->width(), 400);
    EXPECT_EQ(xmg->Picture()->height(), 400);
    const uint32_t background = (expected[0] << 16) | (expected[1] << 8) | expected[2];
    for (auto [x, y] : {std::pair{0, 0}, {399, 399}, {200, 200}, {0, 399}})
        EXPECT_EQ(xmg->Canvas()->PixelRGB(x, y), background);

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
    Form1->File1->Menu()->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->Enabled());
    Form1->File1->Menu()->close();
    Form1->Button2->Click();
    EXPECT_TRUE(timer->Enabled());

    Form1->Exit1->Action()->trigger();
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
