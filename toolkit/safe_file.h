// Files written whole or not at all: every file the program makes (the
// snapshot, the command line's PNG, JPEG and GIF) goes through here. Plain
// POSIX, no Qt, so that the command-line checks can share the rule.
#pragma once

#include <cstddef>
#include <string>

// The file that writing to name replaces: name itself or, for a symbolic
// link (even one that points nowhere yet), the file the link leads to, so
// that a link stays a link. Empty when the links go round in a loop.
std::string replacementTarget(const std::string& name);

enum class Replaceable { Yes, NotAPlainFile, WriteProtected };

// Whether the file target (a name from replacementTarget) may be created or
// replaced: a missing file may be created; an existing one is replaced only
// when it is a plain file that could be written in place. A file whose mode
// lets nobody write it counts as write-protected for the superuser too.
Replaceable mayReplace(const std::string& target);

// Writes size bytes as fileName: into a fresh temporary file in the target's
// folder, flushed to the disk, then renamed over the target. An existing file
// keeps its permissions. Throws Exception("Cannot create file <fileName>")
// when the file may not or cannot be created, and Exception("Cannot write
// file <fileName>: <reason>") when writing fails (full disk, file-size limit,
// which raises no signal here). On failure an existing file is as it was and
// no temporary file remains.
void replaceFile(const std::string& fileName, const void* data, size_t size);
