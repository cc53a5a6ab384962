#include "scenario_keys.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array kKeys{
    KeyHelp{"`?`, `F1`", "this table; again, or `Escape`, takes it away"},
    KeyHelp{"`+` / `-`", "range scale up / down"},
    KeyHelp{"`g` / `G`", "gain down / up"},
    KeyHelp{"`s` / `S`", "sea clutter control down / up"},
    KeyHelp{"`r` / `R`", "rain clutter control down / up"},
    KeyHelp{"`Left` / `Right`", "ordered course 1° to port / starboard"},
    KeyHelp{"`Shift`+`Left` / `Right`", "ordered course 10° to port / starboard"},
    KeyHelp{"`Up` / `Down`", "ordered speed 1 kn up / down"},
    KeyHelp{"`o`", "north up, course up, head up"},
    KeyHelp{"`t`", "relative / true motion"},
    KeyHelp{"`c`", "own ship to the pointer, or back"},
    KeyHelp{"`x`", "true motion: own ship back astern"},
    KeyHelp{"`e`", "echo trails off, relative, true"},
    KeyHelp{"`z`", "zoom 1x, 2x, 3x (as the screen allows)"},
    KeyHelp{"`a`", "acquire the echo under the pointer"},
    KeyHelp{"`n`", "select the next track"},
    KeyHelp{"`d`", "drop the selected track"},
    KeyHelp{"`k`", "acknowledge the alarms"},
    KeyHelp{"`v`", "track vectors relative / true"},
    KeyHelp{"`m`", "trial manoeuvre on / off"},
    KeyHelp{"arrows, with `m` on", "trial course and speed (not the ship's)"},
    KeyHelp{"`[` / `]`", "trial delay down / up 0.5 min, with `m` on"},
    KeyHelp{"`Space`", "start / stop (stopping offers a snapshot)"},
    KeyHelp{"`p`", "pause / resume the sweep"},
    KeyHelp{"left click", "range marker, bearing line; selects a track"},
    KeyHelp{"right click, `Escape`", "clear the markers"},
};

std::string plain(const char* keys)
{
    std::string text(keys);
    std::erase(text, '`');
    return text;
}

// Columns line up in a fixed-pitch font when counted in characters.
size_t characters(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::span<const KeyHelp> ScenarioKeys() { return kKeys; }

std::string KeyHelpText()
{
    size_t width = 0;
    for (const KeyHelp& k : kKeys)
        width = std::max(width, characters(plain(k.keys)));
    std::string text;
    for (const KeyHelp& k : kKeys) {
        const std::string keys = plain(k.keys);
        if (!text.empty())
            text += '\n';
        text += keys + std::string(width + 2 - characters(keys), ' ') + plain(k.action);
    }
    return text;
}

std::string KeyHelpMarkdown()
{
    std::string text = "| Key / mouse | Does |\n|---|---|\n";
    for (const KeyHelp& k : kKeys)
        text += std::string("| ") + k.keys + " | " + k.action + " |\n";
    return text;
}
