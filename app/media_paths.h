#pragma once
// The media search paths that start-up adds, in the engine's path form ('\' separators).
// Each goes through the file server; nothing happens without one.

// "media" beside the program's folder (one folder up from the program), when it exists.
void AddParentMediaPath();
// "media" inside the program's folder, when it exists.
void AddProgramMediaPath();
// The script path's folders up to and including the first "\media\" component, when there is one.
void AddScriptMediaPath(const char* script_path);
// The "media" option's folder (a file's folder, when it names a file); a path that names
// nothing is refused with a warning.
void AddMediaOption(const char* path);
// Says once, when the script's own folder lies below none of the search paths, that it is not
// searched: the files beside the script (its window file, pages, scripts) are then not found.
void WarnUnsearchedScriptFolder(const char* script_path);
// The program's folder in the engine's path form, ending in '\'.
const char* ProgramFolderText();
