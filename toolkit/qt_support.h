// Conversions between the toolkit's plain types and Qt's; private to the toolkit.
#pragma once

#include <QFont>
#include <QString>

#include <string>

class QWidget;
class TFont;

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// The Qt font that draws a toolkit font (rotation aside).
QFont toQFont(const TFont& font);

// The widget that a modal box or dialog should be modal to.
QWidget* activeParent();
