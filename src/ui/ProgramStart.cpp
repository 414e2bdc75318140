// Start-up steps both programs share; what differs by platform is in ProgramStartPosix.cpp and
// ProgramStartWindows.cpp.
#include "ProgramStart.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ProgramStartPlatform.h"

// The translation lives in a static library's resources, which must be registered by name.
static void InitTranslationResources() {
  Q_INIT_RESOURCE(translations);
}

namespace ui {

namespace {

QtMessageHandler previousHandler = nullptr;
bool starting = false;
const ProgramInfo* startingProgram = nullptr;

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

// Qt's note when the runtime folder variable is unset says nothing a user could act on: Qt
// then uses a private folder of its own, which is all the program needs.
bool IsRuntimeFolderNote(const QString& text) {
  return text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (IsRuntimeFolderNote(text)) {
    return;
  }
  if (starting) {
    // The only fatal error while the application is being made is a platform that could not
    // be connected: said in one line, instead of Qt's advice to reinstall.
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s\n", NoDisplayLine(*startingProgram).c_str());
      std::fflush(stderr);
      std::_Exit(2);
    }
    Held().push_back({type, context.category != nullptr ? context.category : "", text});
    return;
  }
  previousHandler(type, context, text);
}

// Qt's own texts (file and print dialogs, standard buttons, a text field's menu) in Russian.
void InstallRussianTranslation() {
  InitTranslationResources();
  static QTranslator translator;
  if (translator.isEmpty() && translator.load(QStringLiteral(":/translations/qtbase_ru.qm"))) {
    QCoreApplication::installTranslator(&translator);
  }
}

}  // namespace

const char* ProgramVersion() {
  return MATHTEST_VERSION;
}

std::optional<int> PrepareStart(int argc, char** argv, const ProgramInfo& info) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      UseStartingConsole();
      std::fputs(info.usage, stdout);
      std::fflush(stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      UseStartingConsole();
      std::printf("%s %s\n", info.name, ProgramVersion());
      std::fflush(stdout);
      return 0;
    }
  }
  if (const std::optional<int> refused = PreparePlatform(argc, argv, info)) {
    return refused;
  }
  startingProgram = &info;
  starting = true;
  previousHandler = qInstallMessageHandler(Handle);
  return std::nullopt;
}

void StartFinished() {
  starting = false;
  InstallRussianTranslation();
  for (const HeldMessage& message : Held()) {
    const QMessageLogContext context(nullptr, 0, nullptr,
                                     message.category.empty() ? nullptr : message.category.c_str());
    previousHandler(message.type, context, message.text);
  }
  Held().clear();
}

bool PlatformChosen(int argc, char** argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace ui
