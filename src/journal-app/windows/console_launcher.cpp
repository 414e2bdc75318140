// mathtest-journal.com: what `cmd` runs when "mathtest-journal" is typed without an extension.
// It starts mathtest-journal.exe beside it with the same arguments on this console, waits for
// it, and returns its exit code; the console's output code page is UTF-8 while the journal
// writes to it and is put back afterwards.
#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name, as the system passed it.
const wchar_t* Arguments(const wchar_t* line) {
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  return line;
}

}  // namespace

int wmain() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  const std::size_t dot = self.find_last_of(L'.');
  const std::wstring program = self.substr(0, dot) + L".exe";
  std::wstring line = L"\"" + program + L"\"" + Arguments(GetCommandLineW());

  const UINT codePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  DWORD code = 2;
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    const char* text = "mathtest-journal: не удалось запустить mathtest-journal.exe\r\n";
    DWORD written = 0;
    WriteFile(startup.hStdError, text, static_cast<DWORD>(std::char_traits<char>::length(text)),
              &written, nullptr);
  }
  if (codePage != 0) {
    SetConsoleOutputCP(codePage);
  }
  return static_cast<int>(code);
}
