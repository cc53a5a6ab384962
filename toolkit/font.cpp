/*
 * Keeps a font as a single handle: the name and height setters copy the current LOGFONTA, change
 * one field, make a new handle from it and give that to SetHandle, which frees the old one and
 * calls Changed. Getters read the handle back, so no second copy can go stale. toQFont turns the
 * same record into a QFont.
 */
#include "font.h"

#include "qt_support.h"

#include <QFont>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// TFont

namespace {

LOGFONTA defaultLogFont()
{
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    return lf;
}

}  // namespace

const LOGFONTA& logFontOf(HFONT handle) { return handle->logFont; }

TFont::TFont()
{
    const LOGFONTA lf = defaultLogFont();
    handle_ = CreateFontIndirectA(&lf);
}

TFont::~TFont() { DeleteObject(handle_); }

void TFont::SetHandle(HFONT handle)
{
    // Setting the current handle again must stop here, or it would be deleted and then kept.
    if (!handle || handle == handle_)
        return;
    DeleteObject(handle_);
    handle_ = handle;
    Changed();
}

std::string TFont::Name() const { return logFontOf(handle_).lfFaceName; }

void TFont::SetName(const std::string& name)
{
    LOGFONTA lf = logFontOf(handle_);
    // Clearing first and copying one byte less keeps the name terminated; a longer name is cut.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    SetHandle(CreateFontIndirectA(&lf));
}

int TFont::Height() const { return logFontOf(handle_).lfHeight; }

void TFont::SetHeight(int height)
{
    LOGFONTA lf = logFontOf(handle_);
    lf.lfHeight = height;
    SetHandle(CreateFontIndirectA(&lf));
}

// Height -11 gives (792 + 48) / 96 = 8 points, and SetSize(8) gives back -11.
int TFont::Size() const { return (std::abs(Height()) * 72 + 48) / 96; }

void TFont::SetSize(int points) { SetHeight(-((points * 96 + 36) / 72)); }

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

QFont toQFont(const TFont& font)
{
    const LOGFONTA& lf = logFontOf(font.Handle());
    const std::string face = lf.lfFaceName;
    QFont qfont;
    // The classic bitmap faces do not exist here; a sans-serif font of this
    // system stands in for them.
    if (face.empty() || face == "MS Sans Serif" || face == "MS Shell Dlg" || face == "Tahoma" ||
        face == "Arial") {
        qfont.setFamily(QStringLiteral("Sans Serif"));
        qfont.setStyleHint(QFont::SansSerif);
    } else {
        qfont.setFamily(toQString(face));
    }
    // Qt needs a pixel size above zero, so height 0 becomes 1.
    qfont.setPixelSize(std::max(1, std::abs(lf.lfHeight)));
    if (lf.lfWeight > 0)
        qfont.setBold(lf.lfWeight >= 600);
    qfont.setItalic(lf.lfItalic != 0);
    qfont.setUnderline(lf.lfUnderline != 0);
    qfont.setStrikeOut(lf.lfStrikeOut != 0);
    return qfont;
}
