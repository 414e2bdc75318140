#include "WindowFonts.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif
#include <QFontDatabase>
#include <QResource>

// The faces live in a static library's resources, which must be registered by name.
static void InitWindowFontResources() {
  Q_INIT_RESOURCE(window_fonts);
}

namespace ui {

void RegisterWindowFont(bool bold, bool italic) {
  static bool registered[2][2] = {};
  if (registered[bold][italic]) {
    return;
  }
  registered[bold][italic] = true;
  static const bool resources = (InitWindowFontResources(), true);
  (void)resources;
  // Only "Далее" is bold (and italic); other bold text is drawn emboldened from the regular face.
  static const char* const kPaths[2][2] = {
      {":/fonts/sans-regular.ttf", ":/fonts/sans-regular.ttf"},
      {":/fonts/sans-regular.ttf", ":/fonts/sans-bold-italic.ttf"}};
  // Uncompressed, so the face is read in place.
  QResource resource(QString::fromLatin1(kPaths[bold][italic]));
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
    qFatal("embedded font %s is missing", kPaths[bold][italic]);
  }
  QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
      reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
}

QFont WindowFont(double points, bool bold, bool italic) {
  RegisterWindowFont(bold, italic);
  QFont font(QStringLiteral("Mathtest Sans"));
  // Pixels, not points, so the text fits its twip boxes whatever the screen's DPI setting.
  font.setPixelSize(static_cast<int>(points * 96.0 / 72.0 + 0.5));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont DialogFont() {
  return WindowFont(8.25);
}

void UseEmbeddedFontsOnly() {
#ifndef _WIN32
  if (FcConfig* empty = FcConfigCreate()) {
    FcConfigSetCurrent(empty);
  }
#endif  // Windows has no fontconfig; its font database is read only when asked
}

}  // namespace ui
