// wendril-edit FILE: a small editor of one text file. The file's lines fill rows 0-23 and a status
// line on row 24 says where the cursor stands and whether there are changes. Typed characters are
// inserted at the cursor; Backspace and Del delete one (at a line's start or end they join two
// lines); Enter splits the line; Ctrl-Y deletes it. The cursor and page keys, Home and End move.
// F2 saves; Esc quits, asking first when there are changes that are not saved.
//
// A file that does not exist yet is made at the first save. Every byte is kept as it was read
// (line ends, tabs and carriage returns too) and shown as its code page 437 character.
#include <cstdio>

#include "editor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wendril-edit FILE\n");
    return 2;
  }
  return wendril::examples::run_editor(argv[1]);
}
