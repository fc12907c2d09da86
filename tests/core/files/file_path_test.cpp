/*
 * Tests FilePath, which splits a path into drive, directory, name and extension and keeps it with
 * '\' separators whatever was typed, and ListFiles, which adds a folder's entries to a vector as
 * FilePath values. The string cases check the split, Normalize's folding of ".", ".." and doubled
 * separators, the setters, ToParent and Append; the last two tests work on temporary folders on
 * disk.
 */
#include "core/files/file_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

TEST(FilePath, SplitsPaths) {
  struct Case {
    const char* text;
    const char* full;
    const char* drive;
    const char* directory;
    const char* drive_directory;
    const char* name;
    const char* extension;
    const char* name_ext;
    // In every case below, Depth equals the number of separators in Directory: "D:\game\media\"
    // has directory "\game\media", so 2; "sub\x" has "sub", so 0.
    int32_t depth;
  };
  // The last dot splits name from extension ("a.b.c" gives "a.b" and "c"), a leading dot leaves
  // the name empty (".hidden"), and "." and ".." stay whole names with no extension.
  const Case cases[] = {
      {"D:/game/media/", "D:\\game\\media\\", "D", "\\game\\media", "D:\\game\\media\\", "", "", "", 2},
      {"D:\\game\\media", "D:\\game\\media", "D", "\\game", "D:\\game\\", "media", "", "media", 1},
      {"D:\\game\\x.tjml", "D:\\game\\x.tjml", "D", "\\game", "D:\\game\\", "x", "tjml", "x.tjml", 1},
      {"a.b.c", "a.b.c", "", "", "", "a.b", "c", "a.b.c", 0},
      {"sub\\x", "sub\\x", "", "sub", "sub\\", "x", "", "x", 0},
      {"\\x.y", "\\x.y", "", "\\", "\\", "x", "y", "x.y", 1},
      {"\\a\\.hidden", "\\a\\.hidden", "", "\\a", "\\a\\", "", "hidden", ".hidden", 1},
      {"c:", "c:", "c", "", "c:", "", "", "", 0},
      {"a\\..", "a\\..", "", "a", "a\\", "..", "", "..", 0},  // not name "." with extension "."
      {"\\.", "\\.", "", "\\", "\\", ".", "", ".", 1},
      {"/home/u/game.d/file", "\\home\\u\\game.d\\file", "", "\\home\\u\\game.d", "\\home\\u\\game.d\\",
       "file", "", "file", 3},
      // ':' is legal in Linux names: only a letter and ':' at the start make a drive.
      {"ab:c.txt", "ab:c.txt", "", "", "", "ab:c", "txt", "ab:c.txt", 0},
      {"1:x", "1:x", "", "", "", "1:x", "", "1:x", 0},
      {"/tmp/t:1/y", "\\tmp\\t:1\\y", "", "\\tmp\\t:1", "\\tmp\\t:1\\", "y", "", "y", 2},
      {"", "", "", "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FilePath path(c.text);
    EXPECT_STREQ(path.Full(), c.full);
    EXPECT_STREQ(path.Drive(), c.drive);
    EXPECT_STREQ(path.Directory(), c.directory);
    EXPECT_STREQ(path.DriveAndDirectory(), c.drive_directory);
    EXPECT_STREQ(path.Name(), c.name);
    EXPECT_STREQ(path.Extension(), c.extension);
    EXPECT_STREQ(path.NameExt(), c.name_ext);
    EXPECT_EQ(path.Depth(), c.depth);
  }
}

TEST(FilePath, NormalizeFoldsComponents) {
  struct Case {
    const char* text;
    const char* normalized;
  };
  // Worked example: "D:/a/b/../../c/" has '/' turned to '\', then the first ".." removes b and the
  // second removes a, leaving "D:\c\" with its trailing separator kept; "\\server\share" shows
  // that a doubled separator collapses even at the start.
  const Case cases[] = {
      {"D:\\a\\b\\..\\c", "D:\\a\\c"},
      {"D:\\a\\.\\b", "D:\\a\\b"},
      {"D:\\a\\\\b", "D:\\a\\b"},
      {"D:\\a\\.hidden", "D:\\a\\.hidden"},
      {"D:/a/b/../../c/", "D:\\c\\"},
      {"D:\\a\\.", "D:\\a"},
      {"D:\\a\\b\\..", "D:\\a"},
      {"D:\\a\\..\\", "D:\\"},
      {"\\\\server\\share", "\\server\\share"},
      {"..\\x", "..\\x"},
      {".\\a", ".\\a"},
      // At an absolute root ".." is dropped; the root and the drive stay.
      {"D:\\..", "D:\\"},
      {"D:\\..\\..\\x", "D:\\x"},
      {"\\..\\x", "\\x"},
      // Removing the only component of a relative path keeps it relative.
      {"a\\..\\b", "b"},
      {"a\\..", ""},
      {"a\\..\\..\\b", "..\\b"},
      {"..\\..\\x", "..\\..\\x"},
      {"D:a\\..\\b", "D:b"},
      // A leading "." is the current folder: ".." after it is the parent.
      {".\\..\\x", "..\\x"},
      {".\\..", ".."},
      {".\\a\\..\\..\\b", "..\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FilePath path(c.text);
    path.Normalize();
    EXPECT_STREQ(path.Full(), c.normalized);
  }
}

// The path runs past 900 characters (100 folders of 8 or 9 characters each); "gone\..\." must fold
// away without the rest being cut, and Depth counts exactly the 100 folders.
TEST(FilePath, NormalizeHasNoLengthLimit) {
  std::string text = "D:";
  for (int i = 0; i < 100; ++i) text += "\\folder" + std::to_string(i);
  const std::string expected = text + "\\end.tjml";
  text += "\\gone\\..\\.\\end.tjml";
  FilePath path(text.c_str());
  path.Normalize();
  EXPECT_EQ(std::string(path.Full()), expected);
  EXPECT_EQ(path.Depth(), 100);
}

// SetExtension(nullptr) drops the dot as well as the extension; SetFileName keeps only the last
// component of its argument, so "sub\other.tbin" adds no folder; Set(nullptr) fails and leaves the
// path as it was.
TEST(FilePath, Setters) {
  FilePath path("x.tjml");
  path.SetExtension(nullptr);
  EXPECT_STREQ(path.Full(), "x");
  EXPECT_STREQ(path.NameExt(), "x");

  path.Set("D:\\a\\old.tjml");
  path.SetName("new");
  EXPECT_STREQ(path.Full(), "D:\\a\\new.tjml");
  path.SetFileName("sub\\other.tbin");
  EXPECT_STREQ(path.Full(), "D:\\a\\other.tbin");
  EXPECT_STREQ(path.NameExt(), "other.tbin");
  path.SetFileName(nullptr);
  EXPECT_STREQ(path.Full(), "D:\\a\\");
  path.SetName(nullptr);
  EXPECT_STREQ(path.Name(), "");

  EXPECT_FALSE(path.Set(nullptr));
  EXPECT_STREQ(path.Full(), "D:\\a\\");
  path.Clear();
  EXPECT_STREQ(path.Full(), "");
  EXPECT_STREQ(path.Drive(), "");
  EXPECT_EQ(path.Depth(), 0);
}

// Each ToParent removes the last folder; the second call also removes the leading separator,
// leaving "f.x", and a third call has nothing to remove and returns false.
TEST(FilePath, ToParentAndAppend) {
  FilePath path("\\a\\b\\f.x");
  EXPECT_TRUE(path.ToParent());
  EXPECT_STREQ(path.Directory(), "\\a");
  EXPECT_TRUE(path.ToParent());
  EXPECT_STREQ(path.Directory(), "");
  EXPECT_STREQ(path.Full(), "f.x");
  EXPECT_FALSE(path.ToParent());

  FilePath media("D:\\game\\app.exe");
  // Append puts the folder between the directory and the file name, turning '/' into '\' and
  // merging its leading and trailing separators with those around it.
  media.Append("/media/");
  EXPECT_STREQ(media.Full(), "D:\\game\\media\\app.exe");
  EXPECT_EQ(media.Depth(), 1);  // refreshed by Set only
  EXPECT_STREQ(media.DriveAndDirectory(), "D:\\game\\");
  media.Append("a/b");
  EXPECT_STREQ(media.Directory(), "\\game\\media\\a\\b");

  // A drive with no directory gains a separator after the drive, so the result becomes
  // "D:\sub\x.y" rather than staying drive-relative.
  FilePath drive_only("D:x.y");
  drive_only.Append("sub");
  EXPECT_STREQ(drive_only.Full(), "D:\\sub\\x.y");

  FilePath relative("x.tjml");  // no directory: appending keeps the path relative
  relative.Append("sub");
  EXPECT_STREQ(relative.Full(), "sub\\x.tjml");
}

// These checks go to the disk: a drive letter with '\' separators in front of a native path still
// finds the folder, letters match in any case, and a component below a file gives false rather
// than an error.
TEST(FilePath, ExistsAndIsDirectory) {
  TempFolder folder;
  folder.WriteFile("Media/Game.TJML", "x");
  const std::string root = folder.Native();
  struct Case {
    std::string path;
    bool exists, is_directory;
  };
  const Case cases[] = {
      {root + "/Media/Game.TJML", true, false},
      {root + "/media/game.tjml", true, false},  // found without regard to case
      {"C:" + root + "\\MEDIA", true, true},
      {root + "/Media/", true, true},
      {root + "/Media/none.tjml", false, false},
      {root + "/Media/Game.TJML/below", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FilePath path(c.path.c_str());
    EXPECT_EQ(path.Exists(), c.exists);
    EXPECT_EQ(path.IsDirectory(), c.is_directory);
  }
}

// Of the seven entries made, the filter "tjml" matches only whole extensions in any case, so
// z.tjmlx is not listed; the folder Sub.tjml is listed; .hidden.tjml is never listed, which also
// makes six in the unfiltered listing. The return value is the number of entries added.
TEST(ListFiles, ListsMatchingBareNames) {
  TempFolder folder;
  for (const char* name : {"b.tjml", "A.TJML", "c.txml", ".hidden.tjml", "notes", "z.tjmlx"}) folder.WriteFile(name);
  std::filesystem::create_directory(folder.Path() / "Sub.tjml");
  const std::string dir = folder.Native() + "/";

  std::vector<FilePath> list;
  EXPECT_EQ(ListFiles(dir.c_str(), list, "tjml"), 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0].Full(), "A.TJML");  // sorted without regard to case
  EXPECT_STREQ(list[1].Full(), "b.tjml");
  EXPECT_STREQ(list[2].Full(), "Sub.tjml");  // folders are listed too
  EXPECT_STREQ(list[0].Extension(), "TJML");
  EXPECT_STREQ(list[0].Directory(), "");

  list.clear();
  // A path to a file lists the folder that holds it.
  const std::string inside = folder.Native("b.tjml");  // any file path inside the folder
  EXPECT_EQ(ListFiles(inside.c_str(), list, nullptr), 6);

  EXPECT_EQ(ListFiles((dir + "missing/").c_str(), list, nullptr), 0);
  EXPECT_EQ(list.size(), 6u);  // appended to, never cleared

  // Names that would read as a drive or a folder in a path are listed whole.
  TempFolder odd;
  for (const char* name : {"a:b.txt", "x\\y.txt"}) odd.WriteFile(name);
  list.clear();
  EXPECT_EQ(ListFiles((odd.Native() + "/").c_str(), list, "txt"), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].Name(), "a:b");
  EXPECT_STREQ(list[1].Name(), "x\\y");
  EXPECT_STREQ(list[1].Extension(), "txt");
}
