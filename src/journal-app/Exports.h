#pragma once

// What the journal exports, as one table: for each format, its command-line option and line of
// help, the window's action and save dialog, the name offered and what makes its bytes. The
// command line, its help, the toolbar and the dialogs are all made from it: a format is added
// by adding a row.

#include <QKeySequence>

#include <span>
#include <string>
#include <string_view>

#include "ClassSheet.h"

namespace journalapp {

// The bytes of an export; none, with the reason in Russian, when they could not be made.
struct ExportBytes {
  std::string bytes;
  std::string error;
};

struct ExportFormat {
  // The command line: "mathtest-journal OPTION OUTPUT ФАЙЛ_РЕЗУЛЬТАТОВ", then a line of help.
  const char* option;
  const char* output;
  const char* help;
  // The window: the action (in the menu, and on the toolbar where it has a text there), where it
  // stands (from the left), its shortcut.
  const char* action;
  int toolbarPlace;
  // Its shorter text on the toolbar; none: in the window's menu only.
  const char* toolbarText = nullptr;
  QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
  // The save dialog: its title and filter; the name offered is the class and the day, then
  // `nameEnd`, then the extension.
  const char* dialogTitle;
  const char* dialogFilter;
  const char* nameEnd = "";
  const char* extension;
  // Made from the attempts file: offered in the window only while there are attempts, refused
  // on the command line without them.
  bool fromAttempts = false;
  // The class sheet, which is printed too: "Печать…" stands before its action and falls back
  // on it where there is no printer.
  bool printable = false;
  // The export of the content: the rows the window shows, or on the command line every record.
  ExportBytes (*build)(const SheetContent& content);
};

// Every format, in the order the help lists them.
std::span<const ExportFormat> ExportFormats();

// The format of a command-line option such as "--csv"; null for any other text.
const ExportFormat* FindExport(std::string_view option);

}  // namespace journalapp
