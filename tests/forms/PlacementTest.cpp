// The pupil's windows kept on a small screen: placed where their layout says, then moved (never
// resized) inside the screen's available area. Run at the scale factor MATHTEST_SCREEN_SCALE
// on a 1024 x 768 screen of Qt's offscreen platform.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "OffscreenScreen.h"
#include "forms/FormWindow.h"
#include "forms/QtWindowHost.h"
#include "forms/TaskLayouts.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"
#include "ui/WindowFonts.h"

using session::WindowId;

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  // At 100, 150 and 200 % on 1024 x 768 with a 40-pixel taskbar along the bottom, a window's
  // frame moves only as far as it takes to lie inside; one larger than the area keeps its top
  // left corner in it.
  void framesAreKeptInsideTheArea_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("expected");
    // The task windows' outer frame: 8550 x 6225 twips at 1005, 1995 (570 x 415 at 67, 133).
    const QRect task(67, 133, 570, 415);
    const QRect registration(129, 67, 570, 415);
    QTest::newRow("100 %: fits where it is") << 1.0 << task << task.topLeft();
    QTest::newRow("150 %: up from the taskbar")
        << 1.5 << task << QPoint(67, static_cast<int>((768 - 40) / 1.5) - 415);
    QTest::newRow("150 %: left from the right edge")
        << 1.5 << QRect(200, 20, 570, 415) << QPoint(682 - 570, 20);
    QTest::newRow("200 %: too wide and too tall, top left kept") << 2.0 << task << QPoint(0, 0);
    QTest::newRow("200 %: registration") << 2.0 << registration << QPoint(0, 0);
    QTest::newRow("left of the screen") << 1.0 << QRect(-30, -10, 300, 200) << QPoint(0, 0);
  }
  void framesAreKeptInsideTheArea() {
    QFETCH(double, scale);
    QFETCH(QRect, frame);
    QFETCH(QPoint, expected);
    const QRect area(0, 0, static_cast<int>(1024 / scale), static_cast<int>((768 - 40) / scale));
    QCOMPARE(forms::FormWindow::KeptInside(frame, area), expected);
  }

  // Every window of the program, shown, lies inside the screen (or, larger than it, starts at
  // its top left corner) at the size its layout gives it.
  void everyWindowIsShownOnTheScreen() {
    QTemporaryDir dir;
    forms::QtWindowHost host(QDir::toNativeSeparators(dir.path()).toStdString(), [] {});
    host.LogOptions().spoolRoot = dir.filePath("spool").toStdString();
    session::SessionCore core(host);
    host.Attach(core);
    host.Start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSizeF screen = QSizeF(QGuiApplication::primaryScreen()->geometry().size()) *
                          QGuiApplication::primaryScreen()->devicePixelRatio();
    QVERIFY(std::abs(screen.width() - 1024) <= 2 && std::abs(screen.height() - 768) <= 2);
    // Every window's client area is the same, the layouts' 8430 x 5715 twips.
    const QSize designed(forms::kClientWidth / forms::kTwipsPerPixel,
                         forms::kClientHeight / forms::kTwipsPerPixel);
    for (int i = 0; i < WindowId::kCount; ++i) {
      const WindowId id = WindowId::FromIndex(i);
      QWidget* window = host.Window(id);
      if (id.IsResults()) {
        // Made ready after the last task window; shown here without the session's figures.
        QTRY_VERIFY(window = host.Window(id));
        window->show();
      } else {
        host.ShowWindow(id);
        window = host.Window(id);
      }
      QVERIFY(QTest::qWaitForWindowExposed(window));
      const QRect frame = window->frameGeometry();
      const QString name = QString::fromStdString(id.Name());
      QCOMPARE(window->size(), designed);
      QVERIFY2(frame.width() > area.width()
                   ? frame.left() == area.left()
                   : frame.left() >= area.left() && frame.right() <= area.right(),
               qPrintable(name));
      QVERIFY2(frame.height() > area.height()
                   ? frame.top() == area.top()
                   : frame.top() >= area.top() && frame.bottom() <= area.bottom(),
               qPrintable(name));
      window->hide();
    }
  }
};

int main(int argc, char** argv) {
  // A 1024 x 768 screen at the scale asked for.
  const QByteArray scale = qgetenv("MATHTEST_SCREEN_SCALE");
  qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? "1" : scale);
  OffscreenScreen screen(argc, argv, 1024, 768);
  ui::UseEmbeddedFontsOnly();
  QApplication app(screen.argc(), screen.argv());
  forms::SetUpApplication();
  PlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlacementTest.moc"
