/*
 * Runs the whole program in process on Qt's offscreen platform and drives its windows with
 * synthetic mouse, key and accessibility events, then checks what is visible, focused, drawn and
 * written to disk. Every test gets a fresh Program with its own temporary directory. A sitting
 * goes from the registration window through five task windows to the results window, whose showing
 * starts an asynchronous save, so the record file is read only after FinishSaving or a wait.
 * Message boxes are answered by a timer that must be armed before the box is due, and what they
 * said is collected in the messages_ lists.
 */
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QRawFont>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "../support/TestSupport.h"
#include "OffscreenScreen.h"
#include "forms/QtWindowHost.h"
#include "forms/RegistrationWindow.h"
#include "forms/ResultsWindow.h"
#include "forms/TaskWindow.h"
#include "forms/WindowStyle.h"
#include "record/Record.h"
#include "session/AnswerKey.h"
#include "session/SessionCore.h"
#include "text/Cp1251.h"
#include "ui/WindowFonts.h"

using session::WindowId;

namespace {

// Binary mode leaves line ends alone, so the result can be compared byte for byte with
// BuildRecord. A file that is missing or cannot be opened gives an empty string, the same as an
// empty file; a test that must tell the two apart has to check existence separately.
std::string ReadBytes(const QString& path) {
  std::ifstream in(std::filesystem::path(path.toStdU16String()), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

using support::Figures;

using Answers = std::array<int, 5>;

// Types text as key presses; QTest's own keyClicks knows only ASCII.
void Type(QWidget* widget, const QString& text) {
  // The events carry key code 0 and only the text, and go straight to the widget, so it needs no
  // focus. The text is inserted at the cursor and does not replace what is there: a field used
  // twice must be cleared first. Empty text sends nothing.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace

// QtTest runs each private slot as a test, with init and cleanup around every data row; a slot
// ending in _data supplies the rows of the test it is named after. The helpers above the slots are
// plain members, so they are not run as tests.
class WindowsTest : public QObject {
  Q_OBJECT

  // One program run in a temporary program directory.
  struct Program {
    // Declared first and so destroyed last: the directory is removed only after the host and the
    // core are gone.
    QTemporaryDir dir;
    // Set by the callback given to the host when the program would end. The callback captures
    // this, so a Program must stay at one address, which holding it through a unique_ptr ensures.
    bool ended = false;
    std::unique_ptr<forms::QtWindowHost> host;
    std::unique_ptr<session::SessionCore> core;

    // The host and the core refer to each other, so the order is fixed: build the host, build the
    // core on it, attach the core, then start. The spool folder is set before Start and lies in
    // the temporary directory, so no run sees another's leftovers.
    Program() {
      host = std::make_unique<forms::QtWindowHost>(
          QDir::toNativeSeparators(dir.path()).toStdString(), [this] { ended = true; });
      host->LogOptions().spoolRoot = dir.filePath("spool").toStdString();
      core = std::make_unique<session::SessionCore>(*host);
      host->Attach(*core);
      host->Start();
    }
    ~Program() {
      host.reset();  // the windows go before the core they report to
      core.reset();
    }
    forms::RegistrationWindow* form1() const { return host->Registration(); }
    // Native separators matter here, because the failure tests look for this exact path inside the
    // message shown to the pupil.
    QString logPath() const { return QDir::toNativeSeparators(dir.filePath("rezultat/rez.txt")); }
    // Windows are built as they are needed, so the host may return null for an index; those count
    // as not visible. The list follows the index order of WindowId.
    std::vector<QWidget*> VisibleWindows() const {
      std::vector<QWidget*> visible;
      for (int i = 0; i < WindowId::kCount; ++i) {
        QWidget* w = host->Window(WindowId::FromIndex(i));
        if (w && w->isVisible()) {
          visible.push_back(w);
        }
      }
      return visible;
    }
  };

  std::unique_ptr<Program> program_;
  // The three lists grow together, one entry for each dismissed box, so the same index in each
  // belongs to the same box. init empties them before each test.
  QStringList messages_;
  QList<QWidget*> messageParents_;
  QList<int> messageIndents_;  // of each message's text from its box's margin

  Program& P() { return *program_; }

  // Exactly one window of the program is visible, and it is the expected one.
  void ExpectOnly(QWidget* expected) {
    // The size is compared first so that front() is not reached on an empty list. A failed
    // QCOMPARE returns from this helper only: the test is marked as failed, but its caller runs
    // on.
    const auto visible = P().VisibleWindows();
    QCOMPARE(static_cast<int>(visible.size()), 1);
    QCOMPARE(visible.front(), expected);
  }

  // Dismisses the next message box with OK once it is up, keeping its text.
  void CloseNextMessage() {
    // A modal box runs its own event loop, and the zero timer fires inside it. While no message
    // box is up, the call arms itself again, so it may be made long before the box appears. One
    // call answers one box; a test that expects two must call it twice.
    QTimer::singleShot(0, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        CloseNextMessage();
        return;
      }
      messages_ << box->text();
      messageParents_ << box->parentWidget();
      QVERIFY(box->windowTitle() == forms::kProgramTitle);
      QVERIFY(box->icon() == QMessageBox::NoIcon);
      // No room kept for an icon either: the text starts at the box's margin.
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QVERIFY(label != nullptr);
      // With no icon column the label starts exactly at the layout's left margin, which gives 0; a
      // reserved icon column would give a positive number.
      messageIndents_ << label->x() - box->layout()->contentsMargins().left();
      box->button(QMessageBox::Ok)->click();
    });
  }

  // Picks a list item with the mouse, through the combo box's popup.
  void PickWithMouse(int variant) {
    // Variants count from 1 and rows from 0, so variant 3 is row 2. The popup must be exposed
    // before its item rectangle is asked for, and the click goes to the viewport because
    // visualRect is in viewport coordinates. Waiting for the popup to close keeps it from taking
    // the next click.
    QComboBox* combo = P().form1()->combo1();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect item = view->visualRect(combo->model()->index(variant - 1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
  }

  // Fills the three text boxes only. It neither picks a variant nor starts the test.
  void Register(const QString& surname, const QString& firstName, const QString& klass) {
    Type(P().form1()->t1(), surname);
    Type(P().form1()->t2(), firstName);
    Type(P().form1()->t3(), klass);
  }

  // Expects the given task to be the only window on show, both before and after the option is
  // clicked: choosing an option must not move on by itself. Only the click on the next button
  // does, and that leaves the following task or the results on screen.
  void Answer(int task, int variant, int option) {
    forms::TaskWindow* window = P().host->Task(task, variant);
    QVERIFY(window);
    ExpectOnly(window);
    QTest::mouseClick(window->option(option), Qt::LeftButton);
    ExpectOnly(window);
    QVERIFY(window->next()->isVisible());
    QTest::mouseClick(window->next(), Qt::LeftButton);
  }

  // Needs the registration window on show with its text boxes empty. The first name and the class
  // are fixed, so expected records must use the same two. Pass waitForSave as false when the test
  // holds the log's lock or wants to see the save's outcome arrive by itself; otherwise the record
  // is on disk, or has failed, on return.
  void TakeTest(int variant, const Answers& answers, const QString& surname = "Аааа",
                bool waitForSave = true) {
    Register(surname, "Бббб", "7б");
    PickWithMouse(variant);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    for (int task = 1; task <= 5; ++task) {
      Answer(task, variant, answers[static_cast<std::size_t>(task - 1)]);
    }
    ExpectOnly(P().host->Results());
    if (waitForSave) {
      P().host->FinishSaving();
    }
  }

  // Asks isVisibleTo(w) and not isVisible(), because the window itself may be hidden, as after a
  // restart. isVisible() would then be false for every child, and a verdict left over from the
  // last pupil would go unnoticed.
  static bool Untouched(forms::TaskWindow* w) {
    for (int n = 1; n <= 4; ++n) {
      if (w->option(n)->border() || !w->option(n)->isEnabled()) {
        return false;
      }
    }
    return !w->verdict()->isVisibleTo(w) && !w->next()->isVisibleTo(w);
  }

 private slots:
  // Clears what the last test's boxes said, then starts a new program and waits until its first
  // window is exposed, so that tests can send events at once.
  void init() {
    messages_.clear();
    messageParents_.clear();
    messageIndents_.clear();
    program_ = std::make_unique<Program>();
    QVERIFY(QTest::qWaitForWindowExposed(P().form1()));
  }
  // QtTest calls this even when a test has failed or returned early, so the windows and the
  // temporary directory do not outlive their test.
  void cleanup() { program_.reset(); }

  void startsOnTheRegistrationWindowAsDesigned() {
    forms::RegistrationWindow* form1 = P().form1();
    ExpectOnly(form1);
    QCOMPARE(form1->windowTitle(), QString("Form1"));
    // geometry() leaves out the frame: this is the layouts' client area of 8430 x 5715 twips at 15
    // to the pixel, 562 x 381.
    QCOMPARE(form1->geometry(), QRect(137, 97, 562, 381));
    QCOMPARE(QApplication::focusWidget(), form1->t1());
    QCOMPARE(form1->combo1()->count(), 4);
    QCOMPARE(form1->combo1()->currentText(), QString());
    QVERIFY(form1->command1()->isDefault());
    // Tab runs T1, T2, T3, Combo1, Command1.
    const QList<QWidget*> order = {form1->t2(), form1->t3(), form1->combo1(), form1->command1()};
    // Tab is sent to whichever widget has the focus, starting from T1, so each step depends on the
    // one before it.
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  // While the pupil reads a window, the one that may follow is built, hidden, and styled; the
  // results window among them saves nothing before it is shown.
  void theWindowThatFollowsIsReadyBeforeThePupilMovesOn() {
    constexpr int kVariant = 3;
    QVERIFY(!P().host->Task(1, kVariant));
    Register("Аааа", "Бббб", "7б");
    PickWithMouse(kVariant);
    // The window is built from the event loop some time after the pick, so the check is retried.
    // Only after it has succeeded does the absence of variant 1's window say something.
    QTRY_VERIFY(P().host->Task(1, kVariant));
    QVERIFY(!P().host->Task(1, 1));  // only the variant chosen
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    for (int task = 1; task <= 5; ++task) {
      forms::TaskWindow* window = P().host->Task(task, kVariant);
      ExpectOnly(window);
      QWidget* next = nullptr;
      // The assignment stands inside the retried condition, so each attempt asks the host again
      // and next ends up with the pointer that was finally found. After task 5 the window that
      // follows is the results window.
      QTRY_VERIFY((next = task < 5 ? static_cast<QWidget*>(P().host->Task(task + 1, kVariant))
                                   : P().host->Results()) != nullptr);
      // Qt sets this attribute once a widget's style has been applied, which normally happens on
      // first show. Here it must be set while the window is still hidden.
      QVERIFY(next->testAttribute(Qt::WA_WState_Polished));
      ExpectOnly(window);
      // On the last round the results window already exists, and still no file may be there: being
      // built is not being shown.
      QVERIFY(!QFileInfo::exists(P().logPath()));
      Answer(task, kVariant, 1);
    }
    ExpectOnly(P().host->Results());
    P().host->FinishSaving();
    QVERIFY(QFileInfo::exists(P().logPath()));
  }

  void wholePupil_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<int>("right");
    // Variant 2's key is 3 2 1 4 3, so the answers 1 2 3 4 1 match it at tasks 2 and 4 only, which
    // makes 2 right.
    QTest::newRow("variant 2, 1 2 3 4 1") << 2 << Answers{1, 2, 3, 4, 1} << 2;
    QTest::newRow("variant 3, all right") << 3 << Answers{4, 2, 3, 1, 4} << 5;
    QTest::newRow("variant 1, none right") << 1 << Answers{1, 1, 1, 2, 1} << 0;
    QTest::newRow("variant 4, all right") << 4 << Answers{2, 3, 2, 3, 1} << 5;
  }
  // Follows one sitting to everywhere its figures appear: the verdict of each task window, the
  // results window, the record and the details line. The number right comes from the data row and
  // is not counted from the key, so a changed key shows up as a failure.
  void wholePupil() {
    QFETCH(int, variant);
    QFETCH(Answers, answers);
    QFETCH(int, right);
    TakeTest(variant, answers);
    for (int task = 1; task <= 5; ++task) {
      forms::TaskWindow* w = P().host->Task(task, variant);
      const bool isRight =
          answers[static_cast<std::size_t>(task - 1)] == session::AnswerKey(task, variant);
      QCOMPARE(w->verdict()->text(), isRight ? QString("ПРАВИЛЬНО") : QString("НЕПРАВИЛЬНО"));
      QCOMPARE(w->verdict()->palette().color(QPalette::WindowText),
               isRight ? QColor(0, 0, 192) : QColor(255, 0, 0));
    }
    forms::ResultsWindow* rez = P().host->Results();
    QCOMPARE(rez->windowTitle(), QString("результаты"));
    // Surname, variant, right, wrong, number of questions, mark. The mark equals the number right:
    // the first row shows 2 right, 3 wrong, 5 questions and mark 2, and none right shows mark 0.
    const QStringList shown = {
        "Аааа", QString::number(variant), QString::number(right), QString::number(5 - right),
        "5",    QString::number(right)};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(rez->value(i)->text(), shown[i]);
    }
    QCOMPARE(ReadBytes(P().logPath()),
             record::BuildRecord(Figures("Аааа", "Бббб", "7б", variant, right)));
    // Beside the record, one line of the sitting's details with every answer clicked.
    const std::string details = ReadBytes(P().dir.filePath("rezultat/rez.jsonl"));
    QCOMPARE(std::count(details.begin(), details.end(), '\n'), 1l);
    QVERIFY(details.starts_with("{\"format\":\"mathtest-attempt/1\",\"id\":\""));
    // The comma after the variant belongs to the search, so that a longer number starting with the
    // same digit would not match.
    for (const std::string& part :
         {std::string("\"surname\":\"Аааа\",\"first_name\":\"Бббб\",\"class\":\"7б\""),
          "\"variant\":" + std::to_string(variant) + ",",
          "\"right\":" + std::to_string(right) + ",\"wrong\":" + std::to_string(5 - right)}) {
      QVERIFY2(details.find(part) != std::string::npos, part.c_str());
    }
    for (int task = 1; task <= 5; ++task) {
      const int chosen = answers[static_cast<std::size_t>(task - 1)];
      // For variant 2, task 1, answered 1 against key 3, the text looked for is
      // {"task":1,"chosen":1,"right":false. It leaves the object open, so further fields may
      // follow.
      const std::string answer =
          "{\"task\":" + std::to_string(task) + ",\"chosen\":" + std::to_string(chosen) +
          ",\"right\":" + (chosen == session::AnswerKey(task, variant) ? "true" : "false");
      QVERIFY2(details.find(answer) != std::string::npos, answer.c_str());
    }
  }

  void restartStartsOverForTheNextPupil() {
    TakeTest(2, {3, 2, 1, 4, 3});
    QTest::mouseClick(P().host->Results()->restart(), Qt::LeftButton);
    forms::RegistrationWindow* form1 = P().form1();
    ExpectOnly(form1);
    for (QLineEdit* edit : {form1->t1(), form1->t2(), form1->t3()}) {
      QCOMPARE(edit->text(), QString());
    }
    QCOMPARE(form1->combo1()->currentText(), QString());
    QCOMPARE(form1->combo1()->count(), 4);
    // The task windows are kept and used again for the next pupil, so each must have lost its
    // border, verdict and next button and have its options enabled again while still hidden.
    for (int task = 1; task <= 5; ++task) {
      QVERIFY(Untouched(P().host->Task(task, 2)));
    }
    // An immediate start is refused: no variant counts as picked.
    Type(form1->t1(), "Вввв");
    // Armed before the click, because the click does not return until the box has been dismissed;
    // messages_ can then be compared with no wait.
    CloseNextMessage();
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{"вы не выбрали вариант, это обязательны параметр"});
    QCOMPARE(messageIndents_, QList<int>{0});
    // TakeTest types the surname again, and typing adds to what the box holds.
    form1->t1()->clear();
    // The next pupil's figures replace the first's, and a second record follows the first.
    TakeTest(2, {1, 1, 1, 1, 1}, "Вввв");  // only task 3's key is 1
    QCOMPARE(P().host->Results()->value(0)->text(), QString("Вввв"));
    QCOMPARE(P().host->Results()->value(2)->text(), QString("1"));
    // The file must hold both records one after the other, the first unchanged. The first pupil's
    // answers are variant 2's whole key, hence 5 right.
    QCOMPARE(ReadBytes(P().logPath()),
             record::BuildRecord(Figures("Аааа", "Бббб", "7б", 2, 5)) +
                 record::BuildRecord(Figures("Вввв", "Бббб", "7б", 2, 1)));
  }

  void refusalsKeepTheRegistrationWindow_data() {
    QTest::addColumn<QString>("surname");
    QTest::addColumn<int>("pick");  // 0: none
    QTest::addColumn<QString>("message");
    // Both the variant and the surname are missing here, and the message about the variant is
    // expected: that check comes before the one on the surname.
    QTest::newRow("nothing") << "" << 0 << "вы не выбрали вариант, это обязательны параметр";
    QTest::newRow("no variant") << "Аааа" << 0 << "вы не выбрали вариант, это обязательны параметр";
    QTest::newRow("no surname") << "" << 3 << "введите фамилию, это обязательны параметр";
  }
  void refusalsKeepTheRegistrationWindow() {
    QFETCH(QString, surname);
    QFETCH(int, pick);
    QFETCH(QString, message);
    Type(P().form1()->t1(), surname);
    if (pick) {
      PickWithMouse(pick);
    }
    CloseNextMessage();
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{message});
    ExpectOnly(P().form1());
    QCOMPARE(P().form1()->t1()->text(), surname);
    // A refused start leaves no task window behind, not even a hidden one. With nothing picked,
    // variant 1 is the one looked at.
    QCOMPARE(P().host->Window(WindowId::Task(1, pick ? pick : 1)), nullptr);
  }

  void enterStartsTheTestFromEveryField_data() {
    QTest::addColumn<int>("field");  // 0..2 text boxes, 3 the combo box
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const std::pair<const char*, std::pair<int, int>> enters[] = {
        {"Enter", {Qt::Key_Return, Qt::NoModifier}},
        {"keypad Enter", {Qt::Key_Enter, Qt::KeypadModifier}},
        {"Shift+Enter", {Qt::Key_Return, Qt::ShiftModifier}},
        {"Ctrl+Enter", {Qt::Key_Return, Qt::ControlModifier}}};
    // Four fields by four ways of pressing Enter give 16 rows, named like "Enter in field 0".
    for (int field = 0; field < 4; ++field) {
      for (const auto& [name, enter] : enters) {
        QTest::newRow(qPrintable(QString("%1 in field %2").arg(name).arg(field)))
            << field << enter.first << enter.second;
      }
    }
  }
  void enterStartsTheTestFromEveryField() {
    QFETCH(int, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    forms::RegistrationWindow* form1 = P().form1();
    Type(form1->t1(), "Аааа");
    PickWithMouse(4);
    const QList<QWidget*> fields = {form1->t1(), form1->t2(), form1->t3(), form1->combo1()};
    QWidget* target = fields[field];
    target->setFocus();
    // The text boxes get an extra "x", so Enter is pressed in a field just edited; with field 0
    // the surname becomes "Ааааx". The combo box gets nothing typed, which leaves pick 4 as it is.
    // Its keys go to its line edit, the widget that takes typing in an editable combo box.
    Type(field == 3 ? form1->combo1()->lineEdit() : target, field == 3 ? "" : "x");
    QTest::keyClick(field == 3 ? form1->combo1()->lineEdit() : target, Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    ExpectOnly(P().host->Task(1, 4));
  }

  void typingIntoTheComboIsNoPick_data() {
    QTest::addColumn<int>("key");  // 0: no key, only the click on the button
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
    QTest::newRow("click on the button") << 0 << 0;
  }
  void typingIntoTheComboIsNoPick() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    forms::RegistrationWindow* form1 = P().form1();
    Type(form1->t1(), "Аааа");
    form1->combo1()->setFocus();
    Type(form1->combo1()->lineEdit(), "3");
    const QString refusal = "вы не выбрали вариант, это обязательны параметр";
    QStringList expected;
    // Rows with a key expect two refusals, one for the key and one for the click after it; the row
    // with key 0 expects only the click's.
    if (key != 0) {
      // Enter presses the button, and the typed "3" stays no pick for the click after it.
      CloseNextMessage();
      QTest::keyClick(form1->combo1()->lineEdit(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      expected << refusal;
    }
    CloseNextMessage();
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    expected << refusal;
    QCOMPARE(messages_, expected);
    // An editable QComboBox by default adds the typed text to its list on Enter, which would have
    // made a fifth entry here.
    QCOMPARE(form1->combo1()->count(), 4);  // the typed text joined no list
    ExpectOnly(form1);
  }

  void keyboardPickThenTypingOverItStartsThePick() {
    forms::RegistrationWindow* form1 = P().form1();
    Type(form1->t1(), "Аааа");
    form1->combo1()->setFocus();
    QTest::keyClick(form1->combo1(), Qt::Key_Down);  // picks "1"
    QTest::keyClick(form1->combo1(), Qt::Key_Down);  // picks "2"
    QCOMPARE(form1->combo1()->currentText(), QString("2"));
    // Selected so that the "4" replaces the "2" and does not make "24". The box then reads 4 while
    // the item last picked from the list is still 2, and it is the pick that decides which variant
    // starts.
    form1->combo1()->lineEdit()->selectAll();
    Type(form1->combo1()->lineEdit(), "4");
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    ExpectOnly(P().host->Task(1, 2));
  }

  void taskWindowIsPlacedAndBuiltFromItsLayout() {
    // A whole sitting is taken first because the task windows are built one after another;
    // afterwards all five of variant 1 exist, hidden but still placed.
    TakeTest(1, {2, 4, 2, 1, 3});
    for (int task = 1; task <= 5; ++task) {
      forms::TaskWindow* w = P().host->Task(task, 1);
      QCOMPARE(w->windowTitle(), QString("задание №%1 вариант №1").arg(task));
      QCOMPARE(w->size(), QSize(562, 381));
      // The layout's 1005, 1995 twips at 15 to the pixel. This is the corner of the frame, while
      // size() above is the client area without it.
      QCOMPARE(w->frameGeometry().topLeft(), QPoint(67, 133));
      const forms::TaskLayout& l = forms::TaskLayoutOf(task, 1);
      QCOMPARE(w->question()->geometry(), l.ole.ToPixels());
      for (int n = 1; n <= 4; ++n) {
        QCOMPARE(w->option(n)->geometry(), l.options[static_cast<std::size_t>(n - 1)].ToPixels());
        QVERIFY(w->rect().contains(w->option(n)->geometry()));
        QVERIFY(w->option(n)->accessibleName().startsWith(QString("Ответ %1: ").arg(n)));
      }
      // In task 1 the name starts with "Выражение: ", which is 11 characters, so more than 12 asks
      // for at least two characters of the expression itself.
      QVERIFY(w->question()->accessibleName().size() > 12);
      QCOMPARE(w->question()->focusPolicy(), Qt::NoFocus);
      QCOMPARE(w->placeholder() != nullptr, task == 5);
    }
    QCOMPARE(P().host->Task(5, 1)->placeholder()->accessibleName(), QString("Ω"));
  }

  void accessibilityClientReadsAndPressesOptions() {
    // The surname and a variant are enough to start; the first name and the class may stay empty.
    Register("Аааа", "", "");
    PickWithMouse(1);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    forms::TaskWindow* w = P().host->Task(1, 1);
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(w->question());
    QVERIFY(question);
    QCOMPARE(question->role(), QAccessible::StaticText);
    QCOMPARE(question->text(QAccessible::Name), QString("Выражение: 3^(−4) − (1/5)^(−2)"));
    QAccessibleInterface* option = QAccessible::queryAccessibleInterface(w->option(2));
    QVERIFY(option);
    QCOMPARE(option->role(), QAccessible::Button);
    QCOMPARE(option->text(QAccessible::Name), QString("Ответ 2: −24 80/81"));
    QVERIFY(option->state().focusable);
    QVERIFY(!option->state().checked);
    QAccessibleActionInterface* actions = option->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press must do all that a mouse click does: draw the border, report the option as
    // checked, show the verdict and count the answer in the session. Option 2 is the key of task 1
    // in variant 1.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w->option(2)->border());
    QVERIFY(option->state().checked);
    QCOMPARE(w->verdict()->text(), QString("ПРАВИЛЬНО"));
    // Pressed again through the client, an answered option does nothing.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(P().core->Session().AnsweredCount, session::SessionValue::Integer(1));
  }

  void clicksOnQuestionAndPlaceholderDoNothing() {
    Register("Аааа", "", "");
    PickWithMouse(3);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    // Tasks 1 to 4 are answered only to reach task 5, the one with a placeholder. The session's
    // count must then stay at 4 after the three clicks.
    for (int task = 1; task <= 4; ++task) {
      Answer(task, 3, 1);
    }
    forms::TaskWindow* w = P().host->Task(5, 3);
    QTest::mouseClick(w->question(), Qt::LeftButton);
    QTest::mouseClick(w->placeholder(), Qt::LeftButton);
    QTest::mouseClick(w->prompt(), Qt::LeftButton);
    QVERIFY(Untouched(w));
    QCOMPARE(P().core->Session().AnsweredCount, session::SessionValue::Integer(4));
  }

  void answeredWindowTakesNoSecondAnswer() {
    Register("Аааа", "", "");
    PickWithMouse(1);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    forms::TaskWindow* w = P().host->Task(1, 1);
    // A double click: press, release, then the second press as a double click, release.
    QTest::mouseClick(w->option(1), Qt::LeftButton);
    QTest::mouseDClick(w->option(1), Qt::LeftButton);
    QTest::mouseRelease(w->option(1), Qt::LeftButton);
    // Option 2 is the right answer here and option 1 the wrong one, so a second answer that got
    // through would turn the verdict to "ПРАВИЛЬНО" or raise the count above 1.
    QTest::mouseClick(w->option(2), Qt::LeftButton);
    QTest::keyClick(w->option(3), Qt::Key_Space);
    QVERIFY(w->option(1)->border());
    QVERIFY(!w->option(2)->border());
    QCOMPARE(w->verdict()->text(), QString("НЕПРАВИЛЬНО"));
    QCOMPARE(P().core->Session().AnsweredCount, session::SessionValue::Integer(1));
  }

  void keyboardAloneTakesATest() {
    forms::RegistrationWindow* form1 = P().form1();
    Type(form1->t1(), "Аааа");
    form1->combo1()->setFocus();
    QTest::keyClick(form1->combo1(), Qt::Key_Down);
    QTest::keyClick(form1->combo1(), Qt::Key_Return);
    for (int task = 1; task <= 5; ++task) {
      forms::TaskWindow* w = P().host->Task(task, 1);
      ExpectOnly(w);
      // focusWidget() is set only while a window of the application is active, and the focus
      // arrives through the event loop, hence one wait for each.
      QVERIFY(QTest::qWaitForWindowActive(w));
      QTRY_COMPARE(QApplication::focusWidget(), w->option(1));
      QTest::keyClick(w->option(1), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // option 2
      QVERIFY(w->option(2)->border());
      QCOMPARE(QApplication::focusWidget(), w->next());
      QTest::keyClick(w->next(), Qt::Key_Return);
    }
    forms::ResultsWindow* rez = P().host->Results();
    ExpectOnly(rez);
    QCOMPARE(rez->value(2)->text(), QString("2"));  // tasks 1 and 3 have key 2
    // A restart waits for a record still being saved. With the save finished first, the
    // registration window is back as soon as the key is handled, and ExpectOnly needs no retry.
    P().host->FinishSaving();
    QTest::keyClick(rez->restart(), Qt::Key_Space);
    ExpectOnly(form1);
    QTRY_COMPARE(QApplication::focusWidget(), form1->t1());  // the next surname goes into T1
  }

  void untouchedTaskWindowShowsNoFocusUntilTheKeyboardIsUsed() {
    Register("Аааа", "", "");
    PickWithMouse(2);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    forms::TaskWindow* w = P().host->Task(1, 2);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), w->option(1));
    // Focused, option 1 looks exactly as when it is not: nothing reads as a pre-selection.
    const QImage focused = w->option(1)->grab().toImage();
    QVERIFY(!w->option(1)->focusCueShown());
    w->option(1)->clearFocus();
    QCOMPARE(w->option(1)->grab().toImage(), focused);
    w->option(1)->setFocus();
    // Taken before Tab moves the focus here, as the picture that the focus cue must differ from.
    const QImage plain = w->option(2)->grab().toImage();
    QTest::keyClick(w->option(1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->option(2));  // the Tab order is as before
    QVERIFY(w->option(2)->focusCueShown());
    QVERIFY(w->option(2)->grab().toImage() != plain);
  }

  // Every style the program may run with: buttons show the focus only after a key.
  void buttonsShowNoFocusUntilTheKeyboardIsUsed_data() {
    // The styles depend on the platform and its plugins, so the number of rows differs from system
    // to system.
    QTest::addColumn<QString>("style");
    for (const QString& key : QStyleFactory::keys()) {
      QTest::newRow(qPrintable(key)) << key;
    }
  }
  void buttonsShowNoFocusUntilTheKeyboardIsUsed() {
    QFETCH(QString, style);
    // QWidget::setStyle does not take ownership, so the style stays owned here. Both buttons are
    // set back to the application's style with setStyle(nullptr) before it is destroyed at the end
    // of the test.
    std::unique_ptr<QStyle> look(QStyleFactory::create(style));
    QVERIFY(look);
    const auto image = [](QWidget* w) { return w->grab().toImage(); };
    // Returns the widget's picture without the focus and then gives the focus back, so the steps
    // that follow still find it there.
    const auto unfocused = [&image](QWidget* w) {
      w->clearFocus();
      const QImage plain = image(w);
      w->setFocus();
      return plain;
    };

    Register("Аааа", "", "");
    PickWithMouse(1);
    QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
    forms::TaskWindow* w = P().host->Task(1, 1);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->next()->setStyle(look.get());
    QTest::mouseClick(w->option(1), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), w->next());
    const QImage afterMouse = image(w->next());
    QCOMPARE(afterMouse, unfocused(w->next()));
    // Tab moves the focus off the button, and setFocus brings it back without a key. The cue must
    // show all the same: what counts is that the keyboard has been used, not how the focus
    // arrived.
    QTest::keyClick(w->next(), Qt::Key_Tab);
    w->next()->setFocus();
    QVERIFY(static_cast<forms::PushButton*>(w->next())->focusCueShown());
    if (style.compare("Fusion", Qt::CaseInsensitive) == 0) {
      QVERIFY(image(w->next()) != afterMouse);  // Fusion's cue is its highlighted frame
    }
    w->next()->setStyle(nullptr);

    // "заново" has the focus on arrival and does not show it.
    QTest::mouseClick(w->next(), Qt::LeftButton);
    for (int task = 2; task <= 5; ++task) {
      Answer(task, 1, 1);
    }
    forms::ResultsWindow* rez = P().host->Results();
    ExpectOnly(rez);
    rez->restart()->setStyle(look.get());
    QTRY_COMPARE(QApplication::focusWidget(), rez->restart());
    QCOMPARE(image(rez->restart()), unfocused(rez->restart()));
    rez->restart()->setStyle(nullptr);
    P().host->FinishSaving();
  }

  void resultsAreLoggedOncePerShow() {
    TakeTest(4, {1, 1, 1, 1, 1});
    forms::ResultsWindow* rez = P().host->Results();
    // The save is finished by now, so this is the one record. Being activated again is not being
    // shown again and must add nothing to the file.
    const std::string once = ReadBytes(P().logPath());
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(rez, &deactivate);
    QApplication::sendEvent(rez, &activate);
    rez->activateWindow();
    QApplication::processEvents();
    QCOMPARE(ReadBytes(P().logPath()), once);
  }

  void accessibilityClientReadsEachResult() {
    // Variant 3's key is 4 2 3 1 4, so only the last answer is wrong: 4 right, 1 wrong, mark 4.
    TakeTest(3, {4, 2, 3, 1, 1}, "Константинопольская-Преображенская");
    forms::ResultsWindow* rez = P().host->Results();
    const QStringList captions = {"ФАМИЛИЯ",
                                  "ВАРИАНТ",
                                  "КОЛИЧЕСТВО ПРАВИЛЬНЫХ",
                                  "КОЛИЧЕСТВО НЕПРАВИЛЬНЫХ",
                                  "КОЛИЧЕСТВО ВОПРОСОВ",
                                  "Оценка"};
    const QStringList values = {"Константинопольская-Преображенская", "3", "4", "1", "5", "4"};
    for (int i = 0; i < 6; ++i) {
      QAccessibleInterface* value = QAccessible::queryAccessibleInterface(rez->value(i));
      QVERIFY(value);
      // A screen reader gets the surname in one piece, while the label's own text, checked below,
      // has a line break after the hyphen.
      QCOMPARE(value->text(QAccessible::Name), values[i]);
      QCOMPARE(value->text(QAccessible::Description), captions[i]);
    }
    // The long surname is shown whole inside its box.
    QLabel* surname = rez->value(0);
    const QRect need =
        QFontMetrics(surname->font())
            .boundingRect(surname->contentsRect(), Qt::TextWordWrap, surname->text());
    QVERIFY(surname->contentsRect().contains(need));
    QVERIFY(surname->font().pixelSize() >= 9);
    QCOMPARE(surname->text().split(QLatin1Char('\n')),
             QStringList({"Константинопольская-", "Преображенская"}));
  }

  // Long texts break at spaces and after hyphens; inside a word only where a part alone is
  // longer than a line, and there as late as the line allows.
  // The window face is cut down to Latin, Greek and Cyrillic: every character a results file
  // can hold must still be drawn from it, in the journal as in the test program.
  void windowFaceHoldsEveryCharacterOfAResultsFile() {
    // A QRawFont is one physical face with no fallback to others, so supportsCharacter answers for
    // this face alone. The family name is checked first, as a substituted system font could pass
    // the rest.
    const QRawFont raw = QRawFont::fromFont(ui::DialogFont());
    QCOMPARE(raw.familyName(), QStringLiteral("Mathtest Sans"));
    QString missing;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      const char32_t c = text::Cp1251CodePoint(static_cast<unsigned char>(byte));
      // 0x7F is a control character and 0x98 has no character assigned in code page 1251, so
      // neither needs a glyph. Missing characters are gathered so that one failure lists them all.
      if (byte != 0x7F && byte != 0x98 && !raw.supportsCharacter(c)) {
        missing += QString(" U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
      }
    }
    for (const char32_t c : {U'Ä', U'é', U'ş', U'Ω', U'Ґ', U'Ә', U'Ү', U'−', U'€', U'№'}) {
      if (!raw.supportsCharacter(c)) {
        missing += QString(" U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
      }
    }
    QVERIFY2(missing.isEmpty(), qPrintable("not in the window face:" + missing));

    // "Далее" is the one text drawn from the bold italic face.
    const QRawFont button = QRawFont::fromFont(ui::WindowFont(9.75, true, true));
    QCOMPARE(button.familyName(), QStringLiteral("Mathtest Sans"));
    QCOMPARE(button.style(), QFont::StyleItalic);
    QVERIFY(button.weight() >= QFont::Bold);
    for (const QChar c : QStringLiteral("Далее")) {
      QVERIFY(button.supportsCharacter(c));
    }
  }

  void longTextsBreakWhereAPersonWould_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");  // empty: only the rules are checked
    QTest::newRow("double surname") << "Константинопольская-Преображенская"
                                    << QStringList{"Константинопольская-", "Преображенская"};
    QTest::newRow("many hyphens") << "Салтыкова-Щедрина-Оболенская-Трубецкая-Долгорукая"
                                  << QStringList{};
    QTest::newRow("spaces") << "Ли Мин Хо Ким Пак Чон Сон Юн Ю Ан Бэ Чха Ын" << QStringList{};
    QTest::newRow("one long word") << QString(60, QChar(0x0416)) << QStringList{};
    QTest::newRow("long part after a hyphen")
        << "Ли-" + QString(40, QChar(0x0416)) + " Ан" << QStringList{};
    QTest::newRow("spaces typed around")
        << "  Ким Пак Чон Сон Юн Ю Ан Бэ Чха Ын Ли Мин Хо  " << QStringList{};
  }
  void longTextsBreakWhereAPersonWould() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFont font = ui::DialogFont();
    font.setPixelSize(9);
    const QFontMetrics metrics(font);
    constexpr int kRoom = 119;  // the surname's box on the results window
    const QStringList lines = forms::BreakIntoLines(text, metrics, kRoom);
    if (!expected.isEmpty()) {
      QCOMPARE(lines, expected);
    }
    QVERIFY(lines.size() > 1);
    // Each line must be found in the text exactly at this position, and only spaces at a break may
    // be skipped between lines. For the double surname it goes from 0 to 20 after
    // "Константинопольская-" and then to 34, the length of the text.
    qsizetype at = 0;  // where each line stands in the text
    for (int i = 0; i < lines.size(); ++i) {
      const QString& line = lines[i];
      // Measured without outer spaces, since spaces typed before or after the text stay in the
      // first and last lines and may hang over the edge.
      QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= kRoom, qPrintable(line));
      QVERIFY(!line.contains(QChar(0x200B)));
      QCOMPARE(text.mid(at, line.size()), line);
      at += line.size();
      if (i + 1 == lines.size()) {
        break;
      }
      const bool atSpace = text[at] == QLatin1Char(' ');
      while (at < text.size() && text[at] == QLatin1Char(' ')) {
        ++at;  // the spaces at a break go
      }
      // A break needs no further reason after a space or a hyphen. Any other break must come from
      // a line that could not take one more character.
      if (!atSpace && !line.endsWith(QLatin1Char('-'))) {
        // A cut inside a word: the part was longer than a line, and the line is full.
        QVERIFY2(metrics.horizontalAdvance(line + text[at]) > kRoom, qPrintable(line));
        // lastIndexOf gives -1 when the line has neither a space nor a hyphen, which makes 0: the
        // part cut in two began at the start of the line. "Ли-ЖЖ" would give 3 and fail, because
        // the long part should have moved to a line of its own.
        const qsizetype wordStart = line.lastIndexOf(QRegularExpression("[ -]")) + 1;
        QVERIFY2(wordStart == 0, qPrintable(line));
      }
    }
    // Nothing of the text may be lost after the last line, trailing spaces included.
    QCOMPARE(at + 0, text.size());
  }

  void failedLogKeepsTheFiguresAndSaysWhy() {
    QDir(P().dir.path()).mkpath("rezultat/rez.txt");  // a folder where the file should be
    // Armed before the sitting starts, because TakeTest waits for the save and the box may come up
    // during that wait. Until then the timer finds no message box and keeps arming itself.
    CloseNextMessage();
    TakeTest(2, {3, 2, 1, 4, 1});
    QTRY_COMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].contains("не записан"));
    QVERIFY(messages_[0].contains(P().logPath()));
    // The figures themselves, for the teacher to copy from the box.
    QVERIFY(
        messages_[0].contains("фамилия Аааа, имя Бббб, класс 7б, вариант 2; правильных 4, "
                              "неправильных 1, всего вопросов 5, оценка 4"));
    forms::ResultsWindow* rez = P().host->Results();
    ExpectOnly(rez);
    QCOMPARE(rez->value(2)->text(), QString("4"));
    QTest::mouseClick(rez->restart(), Qt::LeftButton);
    ExpectOnly(P().form1());
    QVERIFY(!P().ended);
  }

  void restartWaitsUntilTheRecordIsKept() {
    QDir(P().dir.path()).mkpath("rezultat");
    auto held = std::make_unique<support::HeldLock>(P().logPath().toStdU16String());
    QVERIFY(held->locked());
    // Does not wait for the save: it cannot finish while this test itself holds the lock.
    TakeTest(2, {3, 2, 1, 4, 1}, "Аааа", false);
    forms::ResultsWindow* rez = P().host->Results();
    // The figures are up while the record still waits for the file; the window says so.
    QCOMPARE(rez->value(2)->text(), QString("4"));
    QCOMPARE(rez->pendingSaves(), 1);
    QVERIFY(!QApplication::overrideCursor());
    QTRY_VERIFY_WITH_TIMEOUT(rez->savingNote()->isVisible(),
                             5000);  // shown at 0.5 s; Wine on a busy machine is slow
    QCOMPARE(rez->savingNote()->text(), QString("Результат сохраняется…"));
    QVERIFY(QApplication::overrideCursor() &&
            QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QTest::mouseClick(rez->restart(), Qt::LeftButton);  // the next pupil waits for this record
    QTest::qWait(100);
    ExpectOnly(rez);
    // Nothing may have been written while the lock is held; a missing file would read as empty
    // too.
    QCOMPARE(ReadBytes(P().logPath()), std::string());
    // No second click on the restart button follows. The one made while the save was pending is
    // remembered and carried out once the record is kept.
    held->Release();
    QTRY_VERIFY(P().form1()->isVisible());
    ExpectOnly(P().form1());
    QCOMPARE(rez->pendingSaves(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(messages_.isEmpty());
    QCOMPARE(ReadBytes(P().logPath()), record::BuildRecord(Figures("Аааа", "Бббб", "7б", 2, 4)));
  }

  void aFailedSaveIsToldOverItsOwnPupilsResults() {
    QDir(P().dir.path()).mkpath("rezultat");
    support::HeldLock held(P().logPath().toStdU16String());
    // Set before the sitting, so that the save gives up after 0.7 s. The lock is held until the
    // test returns, so the save cannot succeed in the meantime.
    P().host->LogOptions().lockWait = std::chrono::milliseconds(700);
    TakeTest(2, {3, 2, 1, 4, 1}, "Первая", false);
    forms::ResultsWindow* rez = P().host->Results();
    CloseNextMessage();
    QTest::mouseClick(rez->restart(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), 1, 5000);
    // The box belongs to the results window, and the registration window comes only after it is
    // dismissed, so the next pupil does not meet the last one's failure.
    QCOMPARE(messageParents_[0], static_cast<QWidget*>(rez));
    QVERIFY(messages_[0].contains("фамилия Первая"));
    QVERIFY(messages_[0].contains("сохранён на этом компьютере"));
    QTRY_VERIFY(P().form1()->isVisible());  // then the next pupil
    ExpectOnly(P().form1());
    QVERIFY(!QApplication::overrideCursor());
  }

  // A record kept without its details (something else stands where rez.jsonl should be):
  // the pupil is told which, over the results, and the record is in the file.
  void detailsNotWrittenAreTold() {
    QDir(P().dir.path()).mkpath("rezultat/rez.jsonl");
    TakeTest(2, {3, 2, 1, 4, 1}, "Первая", false);
    CloseNextMessage();
    QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), 1, 5000);
    QCOMPARE(messageParents_[0], static_cast<QWidget*>(P().host->Results()));
    QVERIFY(messages_[0].contains("Результат записан в файл"));
    QVERIFY(messages_[0].contains("Ответы по заданиям не записаны"));
    QVERIFY(messages_[0].contains("вместо файла rez.jsonl находится не файл"));
    // The record itself is in the file, so the pupil must not be asked to copy the figures by
    // hand.
    QVERIFY(!messages_[0].contains("Перепишите результат вручную"));
    QVERIFY(ReadBytes(P().logPath()).starts_with(text::EncodeCp1251("фамилия  Первая   Имя")));
  }

  void closingWhileSavingShowsANoticeUntilTheRecordIsKept() {
    QDir(P().dir.path()).mkpath("rezultat");
    auto held = std::make_unique<support::HeldLock>(P().logPath().toStdU16String());
    TakeTest(1, {2, 4, 2, 1, 3}, "Аааа", false);
    // Closing the last visible window must not end the program while a record is pending; a notice
    // takes its place, refuses to be closed, and goes once the lock is released and the save is
    // done.
    P().host->Results()->close();
    QVERIFY(!P().ended);
    QWidget* notice = P().host->Notice();
    QVERIFY(notice);
    QVERIFY(notice->findChild<QLabel*>()->text() == QString("Результат сохраняется…"));
    QVERIFY(!notice->close());  // it goes by itself
    held->Release();
    QTRY_VERIFY(P().ended);
    QVERIFY(!P().host->Notice());
    QVERIFY(messages_.isEmpty());
    QCOMPARE(ReadBytes(P().logPath()), record::BuildRecord(Figures("Аааа", "Бббб", "7б", 1, 5)));
  }

  void closingWhileSavingTellsAFailureBeforeTheProgramEnds() {
    QDir(P().dir.path()).mkpath("rezultat");
    support::HeldLock held(P().logPath().toStdU16String());
    P().host->LogOptions().lockWait = std::chrono::milliseconds(500);
    TakeTest(1, {2, 4, 2, 1, 3}, "Аааа", false);
    // Only one box is answered, so the failure must be told once. The program may end only after
    // that box is dismissed, and the box must have a parent window though the results window has
    // been closed.
    CloseNextMessage();
    P().host->Results()->close();
    QTRY_VERIFY_WITH_TIMEOUT(P().ended, 5000);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].contains("не записан"));
    QVERIFY(messageParents_[0] != nullptr);
    QVERIFY(!P().host->Notice());
  }

  void closingAnyWindowEndsTheProgram_data() {
    QTest::addColumn<int>("where");  // 0 Form1, 1 a task window, 2 Formrez
    QTest::newRow("Form1") << 0;
    QTest::newRow("task window") << 1;
    QTest::newRow("Formrez") << 2;
  }
  void closingAnyWindowEndsTheProgram() {
    QFETCH(int, where);
    QWidget* target = P().form1();
    // Case 2 runs through both branches: it starts the test as case 1 does and then answers all
    // five tasks.
    if (where >= 1) {
      Register("Аааа", "", "");
      PickWithMouse(1);
      QTest::mouseClick(P().form1()->command1(), Qt::LeftButton);
      target = P().host->Task(1, 1);
    }
    if (where == 2) {
      for (int task = 1; task <= 5; ++task) {
        Answer(task, 1, 1);
      }
      target = P().host->Results();
    }
    target->close();
    QTRY_VERIFY(P().ended);  // once the record is saved
    QVERIFY(P().VisibleWindows().empty());
    // The record is saved when the results are shown, so a program closed before that leaves no
    // file.
    QCOMPARE(QFile::exists(P().logPath()), where == 2);
  }
};

// The platform is chosen when QApplication is constructed, so the fonts and the screen are set up
// before it. The application is built from the argument list that OffscreenScreen supplies, while
// QtTest reads the command line's own, such as the names of the tests to run.
int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  // A screen that holds the windows where their layouts place them at the scale of the run,
  // 1600 x 1200 device pixels at twice the scale; a smaller one would see them moved onto it.
  const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                           ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                           : 1.0;
  OffscreenScreen screen(argc, argv, static_cast<int>(800 * scale), static_cast<int>(600 * scale));
  QApplication app(screen.argc(), screen.argv());
  forms::SetUpApplication();
  WindowsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WindowsTest.moc"
