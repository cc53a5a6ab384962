// Private to the toolkit layer (and its in-process tests): the Qt objects
// behind the public classes, and the conversions between the toolkit's plain
// types and Qt's. The public headers offer no Qt type; code that needs the
// Qt side of a control reaches it here.
#pragma once

#include "core.h"
#include "gdi.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

class QAction;
class QImage;
class QMainWindow;
class QMenu;
class QWidget;
class TControl;
class TFont;
class TForm;
class TImage;
class TMenuItem;

// The one door to the Qt objects held in the public classes' private members.
struct QtAccess {
    static QMainWindow* window(const TForm& form);
    static QWidget* client(const TForm& form);
    static QWidget* widget(const TControl& control);
    static QAction* action(const TMenuItem& item);
    static QMenu* menu(const TMenuItem& item);  // null for an item without sub-items
    static QImage* picture(const TImage& image);  // null before the canvas was first used
};

// The window of a form and the widget that holds its controls.
inline QMainWindow* qtWindow(const TForm& form) { return QtAccess::window(form); }
inline QWidget* qtClient(const TForm& form) { return QtAccess::client(form); }
// The widget of a control.
inline QWidget* qtWidget(const TControl& control) { return QtAccess::widget(control); }
// The action of a menu item, and the menu it opens when it has sub-items.
inline QAction* qtAction(const TMenuItem& item) { return QtAccess::action(item); }
inline QMenu* qtMenu(const TMenuItem& item) { return QtAccess::menu(item); }
// The picture of an image control, top row first, 32 bits per pixel.
inline QImage* qtPicture(const TImage& image) { return QtAccess::picture(image); }

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// The Qt colour of a toolkit colour (0x00BBGGRR, or a system colour).
QColor toQColor(TColor color);

// The record behind a font handle.
const LOGFONTA& logFontOf(HFONT handle);

// The Qt font that draws a toolkit font (rotation aside).
QFont toQFont(const TFont& font);

// The widget that a modal box or dialog should be modal to.
QWidget* activeParent();
