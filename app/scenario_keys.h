// Every key and mouse action of a scenario's window, in one table: the
// window shows it over the display on `?` or F1, and docs/keys.md (and the
// README's key table) are its rows as Markdown.
#pragma once

#include <span>
#include <string>

struct KeyHelp {
    const char* keys;    // as the README writes them: "`g` / `G`", "left click"
    const char* action;  // one line
};

std::span<const KeyHelp> ScenarioKeys();

// The table as the window shows it: the keys (without backquotes) in a
// column as wide as the widest, then the action; one row a line.
std::string KeyHelpText();
// The table as Markdown: a header and one row a line.
std::string KeyHelpMarkdown();
