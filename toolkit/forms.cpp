/*
 * Carries the program's forms, controls, menus, timers and file dialogs on Qt objects, which the
 * toolkit objects hold by pointer. Components form an ownership tree: deleting an owner deletes
 * what it owns, and a control or main menu climbs the same tree to find the form it belongs to. Qt
 * signals and event filters end in TApplication::CallEvent, which runs the program's handler and
 * reports what it throws. Initialize has to come before any widget is made; AddForm then registers
 * forms and fires OnCreate, and Run shows the first of them, loops, and tears everything down
 * while Qt still exists.
 */
#include "forms.h"

#include "qt_support.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    // The owner will delete this component, so an owned component must be created with new.
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Owned components go first, while this one is still in its own owner's list.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Deletes the newest component first. The loop ends only because ~TComponent erases the deleted
// object from this list.
void TComponent::DestroyComponents()
{
    // Each destructor takes itself out of the list.
    while (!components_.empty())
        delete components_.back();
}

// ---------------------------------------------------------------------------
// TApplication

static TApplication applicationObject;
TApplication* Application = &applicationObject;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Forms still alive at exit belong to a program that never ran its loop;
    // Qt may already be gone, so they are left to the operating system.
    (void)qtApp_.release();
}

// Has to run before Initialize, because Qt reads the variable when it connects to the display. A
// value already set in the environment is kept.
void TApplication::PaintInSmallParts()
{
    // With shared memory, Qt waits until the server has read the last frame
    // before it paints into the image again: a round trip and a wake-up per
    // frame, dearer than sending the few thousand pixels a frame changes.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void TApplication::Initialize(int& argc, char** argv)
{
    // Qt allows one application object per process. If one exists already, qtApp_ stays empty and
    // the reset in Run leaves the foreign object alone. argc is a reference because QApplication
    // goes on using it after the constructor.
    if (!QApplication::instance())
        qtApp_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
}

void TApplication::AddForm(TForm* form)
{
    // The first form added becomes the main form, and it is set before OnCreate runs, so a message
    // box opened in that handler can already find it as parent.
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

void TApplication::FormDestroyed(TForm* form)
{
    // Called from ~TForm, so that activeParent and Run do not meet a pointer to a deleted form.
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::Run()
{
    // Without a form there would be no window whose closing could end the loop.
    if (!mainForm_)
        return;
    mainForm_->Show();
    QApplication::exec();
    // The order matters: widgets must be deleted while the QApplication lives, so the forms go
    // before qtApp_ is reset.
    DestroyComponents();
    mainForm_ = nullptr;
    qtApp_.reset();
}

void TApplication::ProcessMessages()
{
    // Handlers of timers, keys and clicks can run inside this call, so a caller must expect its
    // own state to change or itself to be entered again.
    QCoreApplication::processEvents();
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    // With no Qt to draw a box, the text goes to stderr and a question counts as answered with No,
    // any other message with OK.
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return (flags & MB_YESNO) ? IDNO : IDOK;
    }
    QMessageBox box(QMessageBox::NoIcon, toQString(caption), toQString(text),
                    QMessageBox::NoButton, activeParent());
    if (flags & MB_YESNO) {
        box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Enter answers Yes, while Escape or closing the box answers No.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.addButton(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (flags & MB_YESNO)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

void TApplication::ShowException(const std::exception& error)
{
    // Without a running toolkit (it failed to start) the report goes to stderr.
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), error.what());
        return;
    }
    QMessageBox box(QMessageBox::Critical, toQString(Title()), toQString(error.what()),
                    QMessageBox::Ok, activeParent());
    box.exec();
}

std::string TApplication::Title() const
{
    // A title set by the program wins; otherwise Qt's application name is used, or an empty string
    // when Qt is not running.
    if (!title_.empty())
        return title_;
    return QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString()
                                        : std::string();
}

// The one way from Qt into the program's handlers. Exceptions must not travel through Qt's event
// loop, so they are caught and shown here, and the caller carries on as if the handler had
// returned. An empty handler is skipped.
void TApplication::CallEvent(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception("Unknown error"));
    }
}

// Picks the parent for boxes and dialogs. An open modal widget comes first, so that a new box
// stands above it rather than behind; the main form is the last resort before a box without a
// parent.
QWidget* activeParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (Application->MainForm())
        return qtWindow(*Application->MainForm());
    return nullptr;
}

// ---------------------------------------------------------------------------
// TForm

namespace {

// The top-level window; it reports its own closing to the program's handlers
// through nothing but Qt's normal close, which ends the loop for the main form.
class FormWindow : public QMainWindow {
public:
    // Closing only hides the window; ~TForm deletes it, so the form's pointer stays valid after a
    // close.
    FormWindow() { setAttribute(Qt::WA_DeleteOnClose, false); }
};

}  // namespace

TForm::TForm(TComponent* owner)
    : TComponent(owner), window_(new FormWindow), client_(new QWidget), font_(new TFont)
{
    // The window takes ownership of client_, which is why the destructor deletes only window_.
    window_->setCentralWidget(client_);
    font_->OnChange = [this] { ApplyFont(); };
    ApplyFont();
    ApplyWindowFlags();
}

TForm::~TForm()
{
    // Unregistered first, so that nothing run during the teardown below picks this form as the
    // main form.
    Application->FormDestroyed(this);
    // Controls delete their own widgets; they must go before the window does.
    DestroyComponents();
    delete window_;
}

void TForm::SetCaption(const std::string& caption) { window_->setWindowTitle(toQString(caption)); }

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }

void TForm::SetClientSize(int width, int height)
{
    // The window follows: a fixed border keeps it at client plus menu bar.
    client_->setFixedSize(width, height);
    window_->adjustSize();
    // Before the first Show the position does not matter yet, since Show centres the window.
    if (shownOnce_)
        KeepInWorkArea();
}

// A window grown where it stands may run off the screen's lower or right
// edge (no window manager moves it back): it is moved in, its top-left
// corner kept on the screen when it is larger than the area.
void TForm::KeepInWorkArea()
{
    // The area is empty when there is no screen at all.
    const TRect area = WorkArea();
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    const QRect frame = window_->frameGeometry();
    // With an area from 0 to 1920, a frame 400 wide at 1800 gets min(1800, 1520) = 1520. A frame
    // 2000 wide gets min(1800, -80) = -80, which max raises to 0, so the left edge wins.
    const int left = std::max(area.Left, std::min(frame.left(), area.Right - frame.width()));
    const int top = std::max(area.Top, std::min(frame.top(), area.Bottom - frame.height()));
    if (left != frame.left() || top != frame.top())
        window_->move(left, top);
}

// These include the window frame and title bar; ClientWidth and ClientHeight do not.
int TForm::Width() const { return window_->frameGeometry().width(); }
int TForm::Height() const { return window_->frameGeometry().height(); }

TRect TForm::WorkArea() const
{
    // A hidden window has no settled place yet, so the primary screen stands for it.
    const QScreen* screen = window_->isVisible() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect a = screen->availableGeometry();
    // QRect's own right() and bottom() lie one pixel inside the edge, while TRect wants them just
    // outside, hence the sums.
    return {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
}

void Beep() { QApplication::beep(); }

int TForm::ClientWidth() const { return client_->width(); }
int TForm::ClientHeight() const { return client_->height(); }

void TForm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    if (style == TBorderStyle::Single) {
        // The layout now holds the window at its size hint, so the user cannot resize it and it
        // follows the fixed size of client_.
        window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(unsigned icons)
{
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    // CustomizeWindowHint switches off the default decorations, so only the buttons added below
    // are asked for. The flags are rebuilt whole from the three stored settings, so the setters
    // can be called in any order. A Single border gets no maximize button even with biMaximize
    // set.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons_ & biMaximize) && borderStyle_ != TBorderStyle::Single)
        flags |= Qt::WindowMaximizeButtonHint;
    if (formStyle_ == TFormStyle::StayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    const bool wasVisible = window_->isVisible();
    window_->setWindowFlags(flags);
    // Changing the flags of a shown window hides it.
    if (wasVisible)
        window_->show();
}

void TForm::SetColor(TColor color)
{
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

QColor toQColor(TColor color)
{
    // Has to be tested before the bytes are split, since the system colour is not an RGB value.
    // For the others the low byte is red: 0x0000FF becomes QColor(255, 0, 0).
    if (color == clBtnFace)
        return QApplication::palette().color(QPalette::Button);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Runs once from the constructor and then through OnChange. Child widgets without a font of their
// own inherit this one.
void TForm::ApplyFont() { window_->setFont(toQFont(*font_)); }

int TForm::Left() const { return window_->frameGeometry().left(); }
int TForm::Top() const { return window_->frameGeometry().top(); }

void TForm::DoCreate()
{
    if (created_)
        return;
    // Set before the handler runs, so a second DoCreate from inside OnCreate does not fire it
    // again.
    created_ = true;
    Application->CallEvent(OnCreate, this);
}

void TForm::Show()
{
    // Only the first Show sizes and centres the window; later calls leave it where the user put
    // it. With an area 1920 wide and a window 400 wide, the left edge lands 760 pixels in.
    if (!shownOnce_) {
        shownOnce_ = true;
        window_->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            const QSize size = window_->size();
            // A window taller or wider than the area keeps its top-left
            // corner (its menu and title) on the screen.
            window_->move(desk.left() + std::max(0, (desk.width() - size.width()) / 2),
                          desk.top() + std::max(0, (desk.height() - size.height()) / 2));
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool TForm::Visible() const { return window_->isVisible(); }

// The form object survives this. Closing the last visible window ends the loop in Run, as
// Initialize asked of Qt.
void TForm::Close() { window_->close(); }

// Key preview: the application's keys that go to a widget of this form are
// seen here first. Only the event as it reaches the focus widget (or the
// window, when nothing in it has the focus) counts, so a key that Qt passes
// on to the parents is not handled twice.
class FormKeys : public QObject {
public:
    explicit FormKeys(TForm* form) : form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the whole application and sees events of every object, so the
        // cheapest tests come first.
        if (event->type() != QEvent::KeyPress || !form_->keyPreview_ || (!form_->OnKeyPress && !form_->OnKeyDown))
            return false;
        // Qt hands a key first to the native window object, which is no widget; the cast drops
        // that pass, and the second test drops keys for other windows such as dialogs.
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = form_->window_;
        if (!widget || widget->window() != window)
            return false;
        QWidget* focus = QApplication::focusWidget();
        const bool focusHere = focus && focus->window() == window;
        if (focusHere ? widget != focus : widget != window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl, Alt or Meta are left to Qt, for shortcuts and menu access.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // A key with a virtual code goes to OnKeyDown alone; arrows and F1 do not reach
        // OnKeyPress.
        if (const unsigned code = virtualKey(key->key())) {
            if (!form_->OnKeyDown)
                return false;
            // The handler gets k by reference and sets it to 0 to swallow the key. Returning true
            // then keeps the event from the widget.
            unsigned k = code;
            const TShiftState shift = (key->modifiers() & Qt::ShiftModifier) ? ssShift : 0;
            Application->CallEvent([this, &k, shift](TObject* sender) { form_->OnKeyDown(sender, k, shift); },
                                   form_);
            return k == 0;
        }
        if (!form_->OnKeyPress)
            return false;
        // Stays 0 for keys OnKeyPress does not report, such as Enter, Tab or letters outside
        // ASCII. Escape is tested by key code because its text lies below 0x20.
        char c = 0;
        if (key->key() == Qt::Key_Escape)
            c = 27;
        else if (key->text().size() == 1 && key->text()[0].unicode() >= 0x20 &&
                 key->text()[0].unicode() < 0x7f)
            c = static_cast<char>(key->text()[0].unicode());
        if (c == 0)
            return false;
        Application->CallEvent([this, &c](TObject* sender) { form_->OnKeyPress(sender, c); }, form_);
        // Only zero has a meaning here: if the handler puts another character in c, the widget
        // still receives the original key.
        return c == 0;
    }

private:
    // The keys OnKeyDown reports, or 0.
    static unsigned virtualKey(int key)
    {
        switch (key) {
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_F1: return VK_F1;
        default: return 0;
        }
    }

    TForm* form_;
};

void TForm::SetKeyPreview(bool preview)
{
    keyPreview_ = preview;
    // The filter is made once and kept; switching preview off later only clears the flag it tests.
    // As a child of window_ it is deleted with the window, and Qt then drops it from the
    // application's filters.
    if (preview && !keyFilter_) {
        keyFilter_ = new FormKeys(this);
        keyFilter_->setParent(window_);
        QApplication::instance()->installEventFilter(keyFilter_);
    }
}

// ---------------------------------------------------------------------------
// TControl

namespace {

// Passes the mouse events of a control's widget to its handlers, and lets
// the widget have them too.
class ControlMouse : public QObject {
public:
    explicit ControlMouse(TControl* control) : control_(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const TShiftState shift = shiftState(mouse);
            if (event->type() == QEvent::MouseMove) {
                // Tested here because CallEvent sees only the lambda, which is never empty;
                // calling an empty OnMouseMove inside it would throw.
                if (control_->OnMouseMove)
                    Application->CallEvent(
                        [&](TObject* sender) { control_->OnMouseMove(sender, shift, at.x(), at.y()); },
                        control_);
            } else if (control_->OnMouseDown) {
                // Buttons other than right and middle are reported as left.
                const TMouseButton button = mouse->button() == Qt::RightButton    ? TMouseButton::mbRight
                                            : mouse->button() == Qt::MiddleButton ? TMouseButton::mbMiddle
                                                                                  : TMouseButton::mbLeft;
                Application->CallEvent(
                    [&](TObject* sender) { control_->OnMouseDown(sender, button, shift, at.x(), at.y()); },
                    control_);
            }
            break;
        }
        case QEvent::Leave:
            Application->CallEvent(control_->OnMouseLeave, control_);
            break;
        default:
            break;
        }
        // False in every case, so the widget handles the event as well.
        return false;
    }

private:
    static TShiftState shiftState(const QMouseEvent* mouse)
    {
        const Qt::KeyboardModifiers keys = mouse->modifiers();
        // On a press, Qt already counts the pressed button here: Shift with a left click gives
        // ssShift and ssLeft together.
        const Qt::MouseButtons buttons = mouse->buttons();
        return ((keys & Qt::ShiftModifier) ? ssShift : 0) | ((keys & Qt::AltModifier) ? ssAlt : 0) |
               ((keys & Qt::ControlModifier) ? ssCtrl : 0) | ((buttons & Qt::LeftButton) ? ssLeft : 0) |
               ((buttons & Qt::RightButton) ? ssRight : 0) |
               ((buttons & Qt::MiddleButton) ? ssMiddle : 0);
    }

    TControl* control_;
};

}  // namespace

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget)
{
    // Moves without a button held are reported too.
    widget_->setMouseTracking(true);
    auto* mouse = new ControlMouse(this);
    // The filter belongs to the widget and goes with it, so it cannot outlive the control it
    // points to.
    mouse->setParent(widget_);
    widget_->installEventFilter(mouse);
    // The nearest form up the owner chain takes the widget, even when the direct owner is another
    // component. setParent hides a widget, so show is needed after it. With no form in the chain
    // the widget stays without parent and unshown.
    for (TComponent* c = owner; c; c = c->Owner()) {
        if (auto* form = dynamic_cast<TForm*>(c)) {
            widget_->setParent(qtClient(*form));
            widget_->show();
            break;
        }
    }
}

// Qt takes a deleted widget out of its parent, so the window will not delete it again. Widgets of
// controls owned by this one are children of the form's client area, not of widget_, and so are
// still there for their own destructors.
TControl::~TControl() { delete widget_; }

void TControl::SetBounds(int left, int top, int width, int height)
{
    // A negative width or height becomes 0.
    widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void TControl::SetVisible(bool visible)
{
    widget_->setVisible(visible);
    // Showing a control also puts it above its siblings, so the last one shown covers those it
    // overlaps.
    if (visible)
        widget_->raise();
}

// Asks for the control's own setting: a control on a form not yet shown counts as visible, which
// isVisible() would deny.
bool TControl::Visible() const { return !widget_->isHidden(); }

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }
// These accessors lend out the Qt pointers; the toolkit objects keep ownership.
QMainWindow* QtAccess::window(const TForm& form) { return form.window_; }
QWidget* QtAccess::client(const TForm& form) { return form.client_; }
QWidget* QtAccess::widget(const TControl& control) { return control.widget_; }
QAction* QtAccess::action(const TMenuItem& item) { return item.action_; }
// Null until the item has received its first sub-item, which is how the Add methods tell a submenu
// from a plain entry.
QMenu* QtAccess::menu(const TMenuItem& item) { return item.menu_; }

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TControl(owner, new QPushButton)
{
    button_ = static_cast<QPushButton*>(qtWidget(*this));
    button_->setAutoDefault(false);
    // The connection ends with button_, which ~TControl deletes, so the captured pointer is not
    // used after that.
    QObject::connect(button_, &QPushButton::clicked, [this] { Click(); });
}

void TButton::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // A push button shows one line: line breaks and other control characters
    // in a caption are not drawn.
    std::string shown;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be dropped
    // as control characters. A caption "Save\nAs" is drawn as "SaveAs", while caption_ keeps the
    // break.
    for (char c : caption)
        if (static_cast<unsigned char>(c) >= 0x20)
            shown += c;
    button_->setText(toQString(shown));
}

void TButton::SetTabOrder(int order)
{
    tabOrder_ = order;
    // Only order 0 has an effect, giving the button the focus; other values are just stored.
    if (order == 0)
        button_->setFocus(Qt::OtherFocusReason);
}

void TButton::Click() { Application->CallEvent(OnClick, this); }

// ---------------------------------------------------------------------------
// TStatusBar

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner, new QLabel)
{
    label_ = static_cast<QLabel*>(qtWidget(*this));
    // Plain text keeps Qt from reading a text with angle brackets as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_->setMargin(2);
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    // A status line is set far more often than it changes.
    if (text == text_)
        return;
    text_ = text;
    label_->setText(toQString(text));
}

int TStatusBar::TextWidth(const std::string& line) const
{
    return label_->fontMetrics().horizontalAdvance(toQString(line));
}

// With a contents width of 300, a margin of 2 and an 'x' 6 pixels wide, 300 - 4 - 6 leaves 290.
// The result does not go below 0 and can be passed to Elide as its width.
int TStatusBar::LineRoom() const
{
    // The label's text starts after its margin and, in its frame, an indent
    // of half an 'x'; the other half is kept free at the right.
    return std::max(0, label_->contentsRect().width() - 2 * label_->margin() -
                           label_->fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

std::string TStatusBar::Elide(const std::string& text, int width) const
{
    // A text that fits comes back unchanged; a longer one loses its end to an ellipsis.
    return label_->fontMetrics().elidedText(toQString(text), Qt::ElideRight, std::max(width, 0)).toStdString();
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel)
{
    label_ = static_cast<QLabel*>(qtWidget(*this));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setMargin(4);
    // A label over a picture takes none of the picture's mouse.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLabel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    label_->setText(toQString(caption));
}

void TLabel::SetFont(const std::string& name, int pixelHeight, bool bold)
{
    QFont font(toQString(name));
    // The hint steers Qt to a similar font when the named one is not installed.
    font.setStyleHint(name == "Monospace" ? QFont::Monospace : QFont::SansSerif);
    if (name == "Monospace")
        font.setFixedPitch(true);
    font.setPixelSize(std::max(1, pixelHeight));
    font.setBold(bold);
    label_->setFont(font);
}

void TLabel::SetFontColor(TColor color)
{
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    label_->setPalette(palette);
}

void TLabel::SetColor(TColor color)
{
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    label_->setPalette(palette);
    label_->setAutoFillBackground(true);
}

// The colour stays in the palette, so turning transparency off again brings it back. A later
// SetColor makes the label opaque once more.
void TLabel::SetTransparent(bool transparent) { label_->setAutoFillBackground(!transparent); }

// Unlike TStatusBar::TextWidth, this is the size the whole label needs, its margin of 4 on each
// side included.
int TLabel::TextWidth() const { return label_->sizeHint().width(); }
int TLabel::TextHeight() const { return label_->sizeHint().height(); }

// ---------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer)
{
    // Qt's default coarse timer may miss the interval by about five percent.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        if (enabled_)
            Application->CallEvent(OnTimer, this);
    });
    Update();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    // Stopping first makes Update start a full period of the new length.
    timer_->stop();
    Update();
}

void TTimer::SetEnabled(bool enabled)
{
    // Enabling a timer that is already enabled leaves the running period undisturbed.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::Update()
{
    // An interval of 0 or less means stopped; Qt itself would fire a zero timer on every pass of
    // its loop.
    if (enabled_ && interval_ > 0) {
        timer_->setInterval(interval_);
        if (!timer_->isActive())
            timer_->start();
    } else {
        timer_->stop();
    }
}

// ---------------------------------------------------------------------------
// Menus

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner)
{
    for (TComponent* c = owner; c; c = c->Owner()) {
        if (auto* form = dynamic_cast<TForm*>(c)) {
            // menuBar() creates the bar on first use and returns the same one afterwards, so two
            // main menus on one form share it.
            bar_ = qtWindow(*form)->menuBar();
            break;
        }
    }
    if (!bar_)
        throw Exception("A main menu needs a form as its owner");
}

void TMainMenu::Add(TMenuItem* item)
{
    // Whether the item is a submenu is decided now, so its sub-items must be added before the item
    // itself. An item added while empty becomes a plain entry, and a menu it gets later is not
    // attached here.
    if (QMenu* menu = qtMenu(*item))
        bar_->addMenu(menu);
    else
        bar_->addAction(qtAction(*item));
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(new QAction)
{
    QObject::connect(action_, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    // Qt menus do not own the submenus and actions added to them, so each item deletes its own
    // pair, and deleting them also takes them off the menu or bar they were on.
    delete menu_;
    delete action_;
}

void TMenuItem::SetCaption(const std::string& caption)
{
    // Kept so that Add can title a menu made after the caption was set.
    caption_ = caption;
    action_->setText(toQString(caption));
    if (menu_)
        menu_->setTitle(toQString(caption));
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!menu_) {
        menu_ = new QMenu(toQString(caption_));
        // Opening a menu is a click on its item.
        QObject::connect(menu_, &QMenu::aboutToShow, [this] { Click(); });
    }
    if (QMenu* menu = qtMenu(*item))
        menu_->addMenu(menu);
    else
        menu_->addAction(qtAction(*item));
    items_.push_back(item);
}

void TMenuItem::Click() { Application->CallEvent(OnClick, this); }

// ---------------------------------------------------------------------------
// File dialogs

bool TFileDialog::StartInWorkingDirectory = false;

namespace {

// Shared by all file dialogs; empty until one has been accepted.
QString lastDialogDirectory;

// "Text|*.a;*.b|..." into Qt's "Text (*.a *.b)" filters; the description is
// shown as it stands.
QStringList toQtFilters(const std::string& filter)
{
    // Parts are taken in pairs, so a last part without a partner is dropped: "Text|*.a|" gives one
    // filter. An empty string splits into one empty part and gives none.
    QStringList parts = toQString(filter).split('|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result << parts[i] + " (" + parts[i + 1].split(';').join(' ') + ")";
    return result;
}

}  // namespace

TFileDialog::TFileDialog(TComponent* owner, bool save) : TComponent(owner), save_(save) {}

// FileName goes in as the preselected file and comes out as the chosen path. On cancel the method
// returns false and leaves FileName and the working directory alone.
bool TFileDialog::Execute()
{
    QFileDialog dialog(activeParent());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Accepts names that do not exist even when opening, so the caller has to handle a missing
    // file.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt will not ask before an existing file is chosen for saving; that question is left to the
    // caller.
    if (save_)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!Title.empty())
        dialog.setWindowTitle(toQString(Title));
    const QStringList filters = toQtFilters(Filter);
    if (!filters.isEmpty()) {
        // The description already names its patterns; Qt's own copy of them
        // would show twice.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
    }
    if (!DefaultExt.empty())
        dialog.setDefaultSuffix(toQString(DefaultExt));

    // The first that applies wins: InitialDir, the working directory if asked for, the folder of
    // the last accepted dialog, the home folder.
    QString start;
    if (!InitialDir.empty())
        start = toQString(InitialDir);
    else if (StartInWorkingDirectory)
        start = QDir::currentPath();
    else if (!lastDialogDirectory.isEmpty())
        start = lastDialogDirectory;
    else
        start = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Set before selectFile, which looks up a bare name in this folder.
    dialog.setDirectory(start);
    if (!FileName.empty())
        dialog.selectFile(toQString(FileName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().first();
    FileName = chosen.toStdString();
    // The folder the user ended in becomes the working directory, so the next
    // dialog opens there.
    lastDialogDirectory = QFileInfo(chosen).absolutePath();
    // This changes the directory of the whole process, so relative paths used elsewhere resolve
    // from here on against the chosen folder.
    QDir::setCurrent(lastDialogDirectory);
    return true;
}
