#include "mainform.h"

#include "simulation.h"

TForm1* Form1 = nullptr;

int32_t SweepCounter = 10;
int32_t TargetX = 100, TargetY = 250;
int32_t PrevTargetX = 100, PrevTargetY = 250;
uint8_t SavedPatch[9];
std::string PaletteFileName = "fade2.pal";

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    // The window description.
    SetCaption("Tarnscope");
    SetBorderStyle(TBorderStyle::Single);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);  // 8 points at 96 pixels per inch
    SetClientSize(kClientWidth, kClientHeight);

    xmg = new TXImage3(this);
    xmg->SetBounds(8, 8, 105, 105);

    Button2 = new TButton(this);
    Button2->SetBounds(kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Button2->SetCaption("&Start/Stop\r\n");
    Button2->SetTabOrder(0);
    Button2->OnClick = MakeEvent(this, &TForm1::Button2Click);

    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10);
    Timer1->OnTimer = MakeEvent(this, &TForm1::Timer1Timer);

    MainMenu1 = new TMainMenu(this);
    File1 = new TMenuItem(this);
    File1->SetCaption("&File");
    File1->OnClick = MakeEvent(this, &TForm1::File1Click);
    Exit1 = new TMenuItem(this);
    Exit1->SetCaption("E&xit");
    Exit1->OnClick = MakeEvent(this, &TForm1::Exit1Click);
    File1->Add(Exit1);
    MainMenu1->Add(File1);

    SaveDialog1 = new TSaveDialog(this);

    OnCreate = MakeEvent(this, &TForm1::FormCreate);
}

void TForm1::FormCreate(TObject*)
{
    TFileDialog::StartInWorkingDirectory = true;
    xmg->FPalFileName = PaletteFileName;
    xmg->SetHeight(kPictureSide);
    xmg->SetWidth(kPictureSide);
    for (int page : {kEchoPage, kDisplayPage}) {
        xmg->FPages[page]->SetHeight(kPictureSide);
        xmg->FPages[page]->SetWidth(kPictureSide);
    }
    // A missing or short file leaves the bytes it does not supply as they were.
    ReadPaletteFile(PaletteFileName, xmg->FRawPalette);
    xmg->AssignPalette(kEchoPage);
    xmg->ResizeBmp(kEchoPage, kPictureSide, kPictureSide);
    xmg->AssignPalette(kDisplayPage);
    xmg->ResizeBmp(kDisplayPage, kPictureSide, kPictureSide);
    // The first use of the canvas gives the control its 400 x 400 picture.
    xmg->Canvas()->Draw(0, 0, xmg->FPages[kEchoPage]);
    SetFormStyle(TFormStyle::StayOnTop);
    TargetX = 100;
    TargetY = 250;
    PrevTargetX = 100;
    PrevTargetY = 250;
    LoadCoastline();
    SweepCounter = 10;
}

void TForm1::Button2Click(TObject*)
{
    if (Timer1->Enabled()) {
        Timer1->SetEnabled(false);
        SaveSnapshot();
    } else {
        Timer1->SetEnabled(true);
    }
}

void TForm1::File1Click(TObject*) { Timer1->SetEnabled(false); }

void TForm1::Exit1Click(TObject*)
{
    Timer1->SetEnabled(false);
    Close();
}
