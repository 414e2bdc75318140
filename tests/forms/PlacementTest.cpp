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
#include "content/GiftTest.h"
#include "content/TestFile.h"
#include "forms/FormWindow.h"
#include "forms/QtWindowHost.h"
#include "forms/TaskLayouts.h"
#include "forms/TaskWindow.h"
#include "forms/WindowStyle.h"
#include "formula/RichTextView.h"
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
    for (const WindowId id : core.Plan().Windows()) {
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

  // A teacher's test's windows, laid out for the screen: the longest prompt, the widest
  // options and a tall standing formula still give windows inside the area, every control
  // inside its window and no two options overlapping, their content scaled alike on both axes.
  void fileTestWindowsFitTheScreen_data() {
    QTest::addColumn<QString>("gift");
    const QString longPrompt = QString("Прочитайте внимательно условие задачи. ").repeated(12);
    QTest::newRow("long prompt, standing fraction")
        << longPrompt +
               "Найдите значение выражения $$\\frac{a^{2}-b^{2}}{a+b}$$ {=\\(a-b\\) "
               "~\\(a+b\\) ~\\(a^{2}\\) ~\\(b\\)}";
    QTest::newRow("wide options in two rows") << QString(
        "Какое из равенств верно? {=Равенство \\(\\sqrt{a^{2}}=|a|\\) верно при любом а "
        "~Равенство \\(\\sqrt{a^{2}}=a\\) верно при любом а ~Оба равенства неверны "
        "при отрицательных числах ~Ни одно из равенств не верно никогда}");
    QTest::newRow("very wide standing formula") << QString("Упростите $$") +
                                                       QString("(x+1)(x+2)+").repeated(14) +
                                                       "1$$ {=\\(1\\) ~\\(2\\)}";
    QTest::newRow("two options, short") << QString("Верно ли, что \\(2+2=4\\)? {=Да ~Нет}");
  }
  void fileTestWindowsFitTheScreen() {
    QFETCH(QString, gift);
    content::TestFile test;
    test.path = "test.gift";
    test.bytes = gift.toStdString();
    test.read = content::ReadGiftTest(test.bytes);
    QVERIFY2(test.read.ok(), test.read.ok() ? "" : test.read.errors[0].reason.c_str());
    const session::TestPlan plan = content::PlanOf(test.read.test);
    QTemporaryDir dir;
    forms::QtWindowHost host(
        QDir::toNativeSeparators(dir.path()).toStdString(), [] {}, &test);
    session::SessionCore core(host, session::Clock::System(), plan);
    host.Attach(core);
    host.Start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    host.ShowWindow(WindowId::Task(1, 1));
    forms::TaskWindow* window = host.Task(1, 1);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(area.contains(window->frameGeometry()));
    QVERIFY(window->width() >= 200 && window->height() >= 200);
    QList<QRect> controls{window->prompt()->geometry(), window->verdict()->geometry(),
                          window->next()->geometry()};
    for (int n = 1; n <= window->optionCount(); ++n) {
      const QRect box = window->option(n)->geometry();
      for (int m = 1; m < n; ++m) {
        QVERIFY2(!box.intersects(window->option(m)->geometry()), qPrintable(QString::number(n)));
      }
      QVERIFY(!box.intersects(window->next()->geometry()));
      controls << box;
      auto* view = static_cast<formula::RichTextView*>(window->option(n));
      QVERIFY(view->scale() > 0.3 && view->scale() <= 1.0);
      const QRectF content = view->contentRect();
      QVERIFY(QRectF(view->rect()).contains(content.adjusted(1, 1, -1, -1)));
    }
    if (window->question()->isVisible()) {
      controls << window->question()->geometry();
    }
    for (const QRect& control : controls) {
      QVERIFY2(window->rect().contains(control), qPrintable(QString("%1,%2 %3x%4")
                                                                .arg(control.x())
                                                                .arg(control.y())
                                                                .arg(control.width())
                                                                .arg(control.height())));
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
