// The desktop toolkit layer: application object, components, the main window
// and its controls. Each class is a thin adapter over a Qt widget or object.
// This header includes no Qt header and offers no Qt type: the Qt objects are
// held in private members (named below only as incomplete classes) and reached
// by the toolkit's own code through its private qt_support.h, so the program
// above it stays Qt-free.
#pragma once

#include "core.h"
#include "font.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QMainWindow;
class QTimer;
class QPushButton;
class QMenuBar;
class QMenu;
class QAction;
class QApplication;
class QLabel;
class QObject;

// An event handler; the sender is the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Mouse buttons, and the keys and buttons held during a mouse event.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;
// A button pressed over a control, at (X, Y) in the control's own pixels
// (top-left origin, y downward).
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// The pointer moved over a control, to (X, Y) as above.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// A key that types a character; setting Key to 0 keeps it from the control
// that has the focus.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// A key that types no character, by its virtual key code below, with the
// modifier keys held (ssShift, ssAlt, ssCtrl); setting Key to 0 keeps it
// from the control that has the focus.
using TKeyEvent = std::function<void(TObject* Sender, unsigned& Key, TShiftState Shift)>;
constexpr unsigned VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F1 = 0x70;

// Rings the desktop's bell once.
void Beep();

// Binds a method of obj as an event handler.
template <class T>
TNotifyEvent MakeEvent(T* obj, void (T::*method)(TObject*))
{
    return [obj, method](TObject* sender) { (obj->*method)(sender); };
}

// A component owned by another is destroyed with it, the last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    // Destroys every owned component now.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// Message box flags and answers.
constexpr int MB_OK = 0x0;
constexpr int MB_YESNO = 0x4;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class TForm;

// The application object: one per program, reached through Application.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Makes the toolkit ready; creates the Qt application unless one exists.
    void Initialize(int& argc, char** argv);
    // Before Initialize: the program's frames each change a small part of
    // the window, so on X11 the changed pixels go to the server with each
    // frame rather than through shared memory, which costs a round trip to
    // the server before every paint (unless QT_XCB_NO_MITSHM is set already).
    static void PaintInSmallParts();
    // Creates a form owned by the application and stores it in reference
    // before the form's creation handler runs. The first form is the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        T* form = new T(this);
        reference = form;
        AddForm(form);
    }
    // Shows the main form and runs the event loop until it closes; then
    // destroys the forms.
    void Run();
    // Runs the handlers of all pending events, then returns.
    void ProcessMessages();
    // A modal message box without icon; returns IDOK, IDYES or IDNO.
    int MessageBox(const std::string& text, const std::string& caption, int flags);
    // The standard error report: a modal box with the error's message, titled
    // with the application's title.
    void ShowException(const std::exception& error);
    // Runs a handler; an error that escapes it is shown by the error report.
    void CallEvent(const TNotifyEvent& handler, TObject* sender);

    TForm* MainForm() const { return mainForm_; }
    // The application's title, set by the program; until it is set, the name
    // of the program file.
    std::string Title() const;
    void SetTitle(const std::string& title) { title_ = title; }

private:
    friend class TForm;
    void AddForm(TForm* form);
    void FormDestroyed(TForm* form);

    std::unique_ptr<QApplication> qtApp_;
    TForm* mainForm_ = nullptr;
    std::string title_;
};

extern TApplication* Application;

enum class TFormStyle { Normal, StayOnTop };
enum class TBorderStyle { Sizeable, Single };
// Title-bar buttons.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

// A top-level window with a client area for controls and an optional menu bar.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // Fixes the size of the client area (the part below the menu bar).
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetBorderStyle(TBorderStyle style);
    void SetBorderIcons(unsigned icons);
    unsigned BorderIcons() const { return borderIcons_; }
    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetColor(TColor color);
    TFont* Font() const { return font_.get(); }
    // Window position on the desktop, frame included.
    int Left() const;
    int Top() const;
    // The window's size, frame and menu bar included (as far as the window
    // system has told the frame).
    int Width() const;
    int Height() const;
    // The part of the screen the window is on (the primary one before it is
    // shown) that windows may take: the screen less panels and docks.
    TRect WorkArea() const;

    // Shows the window; the first time, centred on the desktop.
    void Show();
    bool Visible() const;
    // Closes the window; closing the main form ends the event loop.
    void Close();

    // Creation handler: runs once, after all components exist and before the
    // window is first shown.
    TNotifyEvent OnCreate;
    void DoCreate();

    // With key preview on, every key typed into the window goes to OnKeyPress
    // first, before the control that has the focus. Escape arrives as 27.
    // Keys typed with Ctrl or Alt are left to the menus and shortcuts.
    // Keys that type no character (the arrows, F1) go to OnKeyDown the same
    // way.
    void SetKeyPreview(bool preview);
    bool KeyPreview() const { return keyPreview_; }
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

private:
    friend struct QtAccess;
    friend class FormKeys;
    void ApplyWindowFlags();
    void ApplyFont();
    void KeepInWorkArea();
    bool keyPreview_ = false;
    QObject* keyFilter_ = nullptr;

    QMainWindow* window_;
    QWidget* client_;
    std::unique_ptr<TFont> font_;
    TFormStyle formStyle_ = TFormStyle::Normal;
    TBorderStyle borderStyle_ = TBorderStyle::Sizeable;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    bool created_ = false;
    bool shownOnce_ = false;
};

// A visible control placed in its owner form's client area.
class TControl : public TComponent {
public:
    ~TControl() override;

    void SetBounds(int left, int top, int width, int height);
    // Shown or hidden; a control is shown when made. A control shown is
    // brought above its siblings.
    void SetVisible(bool visible);
    bool Visible() const;
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The mouse over the control: a button pressed, the pointer moved (with
    // or without a button held), the pointer gone off the control.
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseLeave;

protected:
    // For the toolkit's own controls: takes over widget.
    TControl(TComponent* owner, QWidget* widget);

private:
    friend struct QtAccess;
    QWidget* widget_;
};

// A push button. "&" in the caption marks the mnemonic letter.
class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    void SetTabOrder(int order);
    int TabOrder() const { return tabOrder_; }
    // Raises the click event as a click with the mouse would.
    void Click();

    TNotifyEvent OnClick;

private:
    QPushButton* button_;
    std::string caption_;
    int tabOrder_ = 0;
};

// A status line: one panel of text (it may hold several lines) along the
// bottom of a form, placed by the program like any other control.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* owner);
    // Shows text as it stands: no markup, line breaks kept.
    void SetSimpleText(const std::string& text);
    const std::string& SimpleText() const { return text_; }
    // Width in pixels of one line of text in the status line's font.
    int TextWidth(const std::string& line) const;
    // The widest line the status line shows whole.
    int LineRoom() const;
    // text cut with an ellipsis to at most width pixels (nothing left when
    // width is below the ellipsis's).
    std::string Elide(const std::string& text, int width) const;

private:
    QLabel* label_;
    std::string text_;
};

// A piece of text placed over the form's other controls: plain text, line
// breaks kept, in the label's font and colours. Transparent, it lets the
// controls under it show between its letters.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    // The label's font: a fixed-pitch face lines up columns of text.
    void SetFont(const std::string& name, int pixelHeight, bool bold);
    void SetFontColor(TColor color);
    void SetColor(TColor color);
    void SetTransparent(bool transparent);
    // The size the caption needs, margins included.
    int TextWidth() const;
    int TextHeight() const;

private:
    QLabel* label_;
    std::string caption_;
};

// A timer that raises OnTimer every Interval milliseconds while enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    void SetInterval(int milliseconds);
    int Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    TNotifyEvent OnTimer;

private:
    void Update();

    QTimer* timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

class TMenuItem;

// The menu bar of a form.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    // Appends a top-level item; give the item its sub-items first.
    void Add(TMenuItem* item);

private:
    QMenuBar* bar_ = nullptr;
};

// A menu item. An item with sub-items is a menu: opening it raises its click event.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    // Appends a sub-item; call before this item is added to its own parent.
    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Click();

    TNotifyEvent OnClick;

private:
    friend struct QtAccess;
    QAction* action_;
    QMenu* menu_ = nullptr;
    std::string caption_;
    std::vector<TMenuItem*> items_;
};

// The common part of the open-file and save-file dialogs.
class TFileDialog : public TComponent {
public:
    explicit TFileDialog(TComponent* owner, bool save);
    // Shows the dialog modally; true when the user chose a file name.
    bool Execute();

    std::string Title;
    // "Description|pattern[;pattern]|Description|pattern..."
    std::string Filter;
    // The proposed name before Execute, the full name chosen after it.
    std::string FileName;
    std::string InitialDir;
    std::string DefaultExt;

    // Dialogs without an initial directory start in the current working
    // directory when this is set; otherwise where the last dialog was left.
    static bool StartInWorkingDirectory;

private:
    bool save_;
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(TComponent* owner) : TFileDialog(owner, false) {}
};

// Save dialog: it never asks before replacing a file.
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TFileDialog(owner, true) {}
};
