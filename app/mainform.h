// The main window: the radar display, the Start/Stop button, the sweep timer
// and the File menu.
#pragma once

#include "forms.h"
#include "ximage3.h"

// The window's geometry: its client area, the picture's side (the pages are
// as large, pixel for pixel) and the Start/Stop button below the picture. A
// scenario's zoom grows the window from these.
constexpr int kClientWidth = 420, kClientHeight = 471;
constexpr int kPictureSide = 400;
constexpr int kButtonLeft = 200, kButtonTop = 440, kButtonWidth = 75, kButtonHeight = 25;

class TForm1 : public TForm {
public:
    TXImage3* xmg;
    TButton* Button2;
    TTimer* Timer1;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Exit1;
    TSaveDialog* SaveDialog1;

    // Builds the window and its components from the window description.
    explicit TForm1(TComponent* Owner);

    // Prepares palette, pages and simulation state; runs before the first show.
    void FormCreate(TObject* Sender);
    // Starts the sweep, or stops it and offers a snapshot.
    void Button2Click(TObject* Sender);
    // One step of the sweep.
    void Timer1Timer(TObject* Sender);
    // Opening the File menu stops the sweep.
    void File1Click(TObject* Sender);
    // Stops the sweep and closes the window.
    void Exit1Click(TObject* Sender);

    // Draws the coastline of the map file (MapFileName) into the echo page and
    // places the target.
    void LoadCoastline();
};

extern TForm1* Form1;
