#include "forms.h"
#include "graphics.h"
#include "qt_support.h"

#include "gui_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPaintEvent>
#include <QWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(TBitmap, NewStorageIsZeroAndRowsLieBottomUp)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(24);
    bitmap.SetHeight(5);
    for (int row = 0; row < 5; ++row) {
        // Scan lines count from the top; the top row sits highest in memory.
        EXPECT_EQ(bitmap.ScanLine(row), bitmap.ScanLine(4) + (4 - row) * 24);
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(bitmap.ScanLine(row)[x], 0);
    }
    EXPECT_THROW(bitmap.ScanLine(5), Exception);
}

TEST(TFont, HandleIsTakenOverAndDescribesTheFont)
{
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    EXPECT_EQ(font.Size(), 8);
    LOGFONTA lf;
    ASSERT_EQ(GetObjectA(font.Handle(), sizeof lf, &lf), 60);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    lf.lfEscapement = 450;
    font.SetHandle(CreateFontIndirectA(&lf));
    LOGFONTA back;
    GetObjectA(font.Handle(), sizeof back, &back);
    EXPECT_EQ(back.lfEscapement, 450);
    // Only font handles describe a font.
    LOGPALETTE pal{0x300, 1, {{1, 2, 3, 0}}};
    std::unique_ptr<PaletteObject> palette(CreatePalette(&pal));
    EXPECT_EQ(GetObjectA(palette.get(), sizeof back, &back), 0);
}

TEST(TImage, PictureIsMadeAtTheControlsSizeOnFirstCanvasUse)
{
    TImage image(nullptr);
    EXPECT_EQ(image.Width(), 105);
    EXPECT_EQ(image.Height(), 105);
    EXPECT_EQ(qtPicture(image), nullptr);
    image.SetWidth(40);
    image.SetHeight(30);
    image.Canvas();
    ASSERT_NE(qtPicture(image), nullptr);
    EXPECT_EQ(qtPicture(image)->width(), 40);
    EXPECT_EQ(qtPicture(image)->height(), 30);
    image.SetWidth(80);  // the picture keeps its size
    EXPECT_EQ(qtPicture(image)->width(), 40);
}

namespace {

class CreationProbe : public TForm {
public:
    explicit CreationProbe(TComponent* owner) : TForm(owner)
    {
        OnCreate = [this](TObject*) {
            ++creations;
            seenReference = *reference;
            visibleAtCreate = Visible();
        };
    }
    static inline CreationProbe** reference = nullptr;
    CreationProbe* seenReference = nullptr;
    int creations = 0;
    bool visibleAtCreate = true;
};

}  // namespace

TEST(TApplication, CreateFormSetsTheReferenceBeforeTheCreationHandler)
{
    CreationProbe* form = nullptr;
    CreationProbe::reference = &form;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->seenReference, form);
    EXPECT_EQ(form->creations, 1);
    EXPECT_FALSE(form->visibleAtCreate);
    delete form;
}

// The report carries the error's message under the title the program gave
// the application; afterwards events are handled as before.
TEST(TApplication, ErrorEscapingAHandlerIsReportedAndTheProgramGoesOn)
{
    const std::string titleBefore = Application->Title();
    for (const std::string title : {"Probe Program", "Another Title"}) {
        Application->SetTitle(title);
        std::string shown, shownTitle;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shown = box->text().toStdString();
            shownTitle = box->windowTitle().toStdString();
            box->accept();
        });
        TObject sender;
        TObject* seen = nullptr;
        EXPECT_NO_THROW(Application->CallEvent(
            [](TObject*) { throw Exception("Cannot create file x.jpg"); }, nullptr));
        EXPECT_EQ(shown, "Cannot create file x.jpg");
        EXPECT_EQ(shownTitle, title);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the report is closed";

        // The next handler runs, sees its sender, and no report appears for
        // it. The watch is disarmed afterwards: on a busy machine it may still
        // be polling when the next round's report opens.
        auto armed = std::make_shared<bool>(true);
        auto reportShown = std::make_shared<bool>(false);
        whenModal([armed, reportShown](QWidget* w) {
            if (!*armed)
                return;
            *reportShown = true;
            w->close();
        }, 5);
        Application->CallEvent([&seen](TObject* s) { seen = s; }, &sender);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 150)
            QCoreApplication::processEvents();
        *armed = false;
        EXPECT_EQ(seen, &sender);
        EXPECT_FALSE(*reportShown);
    }
    Application->SetTitle(titleBefore);
}

TEST(TApplication, MessageBoxAnswersYesOrNo)
{
    for (auto [button, expected] : {std::pair{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}) {
        bool yesIsDefault = false, noIcon = false;
        whenModal([&, button = button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            noIcon = box->icon() == QMessageBox::NoIcon;
            EXPECT_EQ(box->windowTitle(), "Save Image");
            box->button(button)->click();
        });
        EXPECT_EQ(Application->MessageBox("Save display image to *.jpg file?", "Save Image", MB_YESNO),
                  expected);
        EXPECT_TRUE(yesIsDefault);
        EXPECT_TRUE(noIcon);
    }
}

TEST(TTimer, TicksAtItsIntervalOnlyWhileEnabled)
{
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    clock.restart();
    while (ticks < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Enabled());
}

TEST(TSaveDialog, StartsInWorkingDirectoryAndLeavesTheChosenFolderAsIt)
{
    ScratchDir dir;
    QDir(QString::fromStdString(dir.path())).mkdir("shots");
    TFileDialog::StartInWorkingDirectory = true;
    TSaveDialog dialog(nullptr);
    std::string startedIn;
    bool asksBeforeReplacing = true;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        startedIn = d->directory().absolutePath().toStdString();
        asksBeforeReplacing = !d->testOption(QFileDialog::DontConfirmOverwrite);
        chooseFile(d, dir.file("shots/radar"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(QDir(QString::fromStdString(startedIn)), QDir(QString::fromStdString(dir.path())));
    EXPECT_FALSE(asksBeforeReplacing);
    EXPECT_EQ(dialog.FileName, dir.file("shots/radar"));
    EXPECT_EQ(QDir::current(), QDir(QString::fromStdString(dir.file("shots"))));

    // Cancelling reports false and keeps the name.
    whenModal([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, dir.file("shots/radar"));
}

namespace {

// A palette whose entry c is (c, 255 - c, seed + c), as a palette handle.
HPALETTE makePalette(int seed)
{
    std::vector<uint8_t> record(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(record.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int c = 0; c < 256; ++c)
        lp->palPalEntry[c] = {BYTE(c), BYTE(255 - c), BYTE(seed + c), 0};
    return CreatePalette(lp);
}

// The colour a code has in makePalette(seed).
uint32_t colourIn(int seed, uint8_t code) { return (code << 16) | ((255 - code) << 8) | uint8_t(seed + code); }

}  // namespace

TEST(TCanvas, EveryDrawShowsTheWholeBitmapWhateverHappenedBetween)
{
    // A bitmap of odd width, so that rows end off any 8-code boundary, and
    // wide enough for blocks of 64 codes before the tail.
    constexpr int kWide = 141;
    TImage image(nullptr);
    image.SetWidth(kWide + 8);
    image.SetHeight(30);
    TCanvas* canvas = image.Canvas();
    TBitmap bitmap;
    bitmap.SetWidth(kWide);
    bitmap.SetHeight(23);
    int seed = 1;
    bitmap.SetPalette(makePalette(seed));
    auto code = [&](int x, int row) -> uint8_t& { return bitmap.ScanLine(row)[x]; };
    for (int row = 0; row < 23; ++row)
        for (int x = 0; x < kWide; ++x)
            code(x, row) = uint8_t(x * 7 + row * 13);

    auto expectShown = [&](int left, int top, const char* step) {
        SCOPED_TRACE(step);
        for (int row = 0; row < 23; ++row)
            for (int x = 0; x < kWide; ++x)
                ASSERT_EQ(canvas->PixelRGB(left + x, top + row), colourIn(seed, code(x, row))) << x << "," << row;
    };

    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "first draw");

    code(0, 0) = 200;    // first code of a run
    code(kWide - 1, 22) = 201;  // last code, in the short tail of its row
    code(17, 11) ^= 0xFF;
    code(100, 5) ^= 0x0F;  // in the second block of 64
    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "scattered changes");

    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "no change");

    seed = 90;
    bitmap.SetPalette(makePalette(seed));
    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "new palette, same codes");

    canvas->TextOut(5, 4, "WWWW");
    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "over text drawn since");

    qtPicture(image)->fill(Qt::red);
    canvas->Draw(3, 2, &bitmap);
    expectShown(3, 2, "over a picture changed by others");

    canvas->Draw(5, 1, &bitmap);
    expectShown(5, 1, "at another place");
}

TEST(TImage, AFrameRepaintsWhatChangedAndShowsIt)
{
    TImage image(nullptr);
    image.SetWidth(200);
    image.SetHeight(120);
    QWidget* widget = qtWidget(image);
    widget->show();
    for (QElapsedTimer t; !t.isValid() || (!widget->windowHandle()->isExposed() && t.elapsed() < 5000);) {
        if (!t.isValid())
            t.start();
        QApplication::processEvents();
    }
    TBitmap bitmap;
    bitmap.SetWidth(200);
    bitmap.SetHeight(120);
    bitmap.SetPalette(makePalette(7));
    TCanvas* canvas = image.Canvas();
    canvas->Draw(0, 0, &bitmap);

    // Records the parts each paint asks for.
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    widget->installEventFilter(&painted);

    const std::vector<QPoint> changes = {{0, 0}, {199, 119}, {130, 3}, {64, 60}, {71, 60}};
    for (const QPoint& p : changes)
        bitmap.ScanLine(p.y())[p.x()] = 99;
    canvas->Draw(0, 0, &bitmap);
    for (const QPoint& p : changes)
        EXPECT_TRUE(painted.region.contains(p)) << p.x() << "," << p.y();
    // A band with no change in it is not painted again.
    EXPECT_FALSE(painted.region.intersects(QRect(0, 20, 200, 30)));
    const QImage shown = widget->grab().toImage();
    for (const QPoint& p : changes)
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFFu, colourIn(7, 99));
    EXPECT_EQ(shown.pixel(100, 30) & 0xFFFFFFu, colourIn(7, 0));

    painted.region = QRegion();
    canvas->Draw(0, 0, &bitmap);
    EXPECT_TRUE(painted.region.isEmpty()) << "nothing changed, nothing painted";
    widget->removeEventFilter(&painted);
}

// With key preview, the keys that type no character reach OnKeyDown (with
// Shift) and those that do reach OnKeyPress; a key taken is not passed on,
// and keys held with Ctrl are left to the menus.
TEST(TForm, KeyPreviewSeesKeysWithAndWithoutACharacter)
{
    TForm form(Application);
    form.SetClientSize(200, 100);
    std::vector<std::pair<unsigned, TShiftState>> down;
    std::string typed;
    form.OnKeyDown = [&](TObject*, unsigned& key, TShiftState shift) {
        down.emplace_back(key, shift);
        if (key != VK_UP)
            key = 0;
    };
    form.OnKeyPress = [&](TObject*, char& key) { typed += key; };
    form.SetKeyPreview(true);
    QWidget* window = qtWindow(form);
    const auto press = [window](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return QApplication::sendEvent(window, &event) && event.isAccepted();
    };
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_F1, Qt::NoModifier);
    press(Qt::Key_Up, Qt::NoModifier);
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_Right, Qt::ControlModifier);
    press(Qt::Key_Home, Qt::NoModifier);
    const std::vector<std::pair<unsigned, TShiftState>> expected{{VK_LEFT, ssShift}, {VK_F1, 0}, {VK_UP, 0}};
    EXPECT_EQ(down, expected);
    EXPECT_EQ(typed, "a");
}

// A window grown where it stands is moved back into the screen's work
// area, as no window manager may do it.
TEST(TForm, AWindowGrownPastTheWorkAreaIsMovedIntoIt)
{
    TForm form(Application);
    form.SetClientSize(100, 100);
    form.Show();
    const TRect area = form.WorkArea();
    ASSERT_GT(area.Height(), 300);
    qtWindow(form)->move(area.Right - 150, area.Bottom - 150);
    form.SetClientSize(area.Width() / 2, area.Height() - 100);
    EXPECT_GE(form.Left(), area.Left);
    EXPECT_GE(form.Top(), area.Top);
    EXPECT_LE(form.Left() + form.Width(), area.Right);
    EXPECT_LE(form.Top() + form.Height(), area.Bottom);
    // One that fits where it is stays there.
    qtWindow(form)->move(area.Left + 10, area.Top + 20);
    form.SetClientSize(120, 120);
    EXPECT_EQ(form.Left(), area.Left + 10);
    EXPECT_EQ(form.Top(), area.Top + 20);
    form.Close();

    // Shown the first time larger than the area: its top-left corner (the
    // title and the menu) stays on the screen.
    TForm large(Application);
    large.SetClientSize(area.Width() + 200, area.Height() + 200);
    large.Show();
    EXPECT_EQ(large.Left(), area.Left);
    EXPECT_EQ(large.Top(), area.Top);
    large.Close();
}
