#pragma once
// The per-user folder of a game's save slots and options on Linux: the user's documents
// folder as the desktop names it (XDG_DOCUMENTS_DIR in the user-dirs file of the user's
// configuration folder, else $HOME/Documents), then "My Games", then the game's title. Each
// level is created when missing; an error there shows only later, as a file that cannot be
// opened. The title becomes one folder name, so a title that holds a path separator or is "."
// or ".." is refused, as is a user without a home folder: the answer is false, logged once a
// call. A game without a title keeps its files in "My Games" itself.
#include <string>
#include <string_view>

// The documents folder: the user-dirs file's entry ("$HOME/..." or an absolute path, in
// double quotes), else $HOME/Documents; empty without a home folder.
std::string DocumentsFolder();
// The same from the text of a user-dirs file and a home folder: its last valid entry, else
// the home folder's Documents.
std::string DocumentsFolderIn(std::string_view user_dirs, const std::string& home);

// The game's save folder for that title, made when missing; false (logged unless report is
// false, for queries that run every frame) when refused.
bool MakeSaveRoot(const char* game_title, std::string& out, bool report = true);
