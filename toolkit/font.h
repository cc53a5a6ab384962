// A font object over a font handle. No Qt type appears here.
#pragma once

#include "core.h"
#include "gdi.h"

#include <functional>
#include <string>

// A font, kept as a font handle that it owns. "MS Sans Serif" and the other
// classic face names are drawn with the system's sans-serif font.
class TFont : public TObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    HFONT Handle() const { return handle_; }
    // Takes over handle and frees the previous one.
    void SetHandle(HFONT handle);
    std::string Name() const;
    void SetName(const std::string& name);
    // Height in pixels; negative values give the character height as the
    // classic toolkits do.
    int Height() const;
    void SetHeight(int height);
    // Size in points at 96 pixels per inch.
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    // Called after every change, for the owner to re-apply the font.
    std::function<void()> OnChange;

private:
    void Changed();

    HFONT handle_;
    TColor color_ = clBlack;
};
