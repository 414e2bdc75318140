/*
 * Edits a test's text with syntax colours, line numbers and marked errors, beside a preview of the
 * task at the cursor as the pupil would see it. Each change of text or cursor starts one timer;
 * when it fires, the text is read into the draft if it differs, the errors go to the list and the
 * highlighter, and the preview is laid out from that draft. The draft, the text last read and the
 * measures kept by task text are shared by these steps, so reading must come before anything that
 * asks for errors or tasks. Opening, starting and closing a test first go through the question
 * about unsaved changes, and saving brings back the line endings and byte order mark noted for the
 * file.
 */
#include "TestEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "content/BuiltinExport.h"
#include "formula/RichTextView.h"
#include "journal/Export.h"
#include "journal/Journal.h"
#include "platform/File.h"
#include "ui/TaskLook.h"
#include "ui/WindowFonts.h"

namespace journalapp {

namespace {

constexpr int kMaxRecent = 8;
const QString kRecentKey = QStringLiteral("editor/recent");

QTextCharFormat Format(const QColor& colour, bool bold = false, bool italic = false) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (bold) {
    format.setFontWeight(QFont::Bold);
  }
  format.setFontItalic(italic);
  return format;
}

bool IsTexLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A column in characters (from 1) as a position in the line's UTF-16 text (from 0).
int Utf16Index(const QString& line, int column) {
  int index = 0;
  for (int c = 1; c < column && index < line.size(); ++c) {
    index += line[index].isHighSurrogate() && index + 1 < line.size() ? 2 : 1;
  }
  return std::min(index, static_cast<int>(line.size()));
}

// A byte offset into the UTF-8 text from a position in the document.
std::size_t Utf8Offset(const QString& text, int position) {
  // Encodes all the text before the position to count its bytes: after one Cyrillic letter,
  // position 1 becomes offset 2. The journal functions work on UTF-8 offsets and the cursor on
  // UTF-16 positions, so each crossing between the two has to go through this or Utf16Length.
  return static_cast<std::size_t>(text.left(position).toUtf8().size());
}

// The way back from bytes to cursor units. The view must end on a character's boundary, since a
// sequence cut in half would decode to a replacement character and be counted as one.
int Utf16Length(std::string_view utf8) {
  return static_cast<int>(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).size());
}

// What a test file's task window shows, as the pupil's program takes it from the task.
formula::TaskPageText PageTextOf(const content::GiftTask& task) {
  const content::QuestionParts parts = content::SplitQuestion(task.prompt);
  formula::TaskPageText text{parts.prompt, parts.standing, {}};
  for (const content::GiftOption& option : task.options) {
    text.options.push_back(content::OptionContent(option.content));
  }
  return text;
}

// The green frame round the right option.
class RightMark : public QWidget {
 public:
  explicit RightMark(QWidget* parent) : QWidget(parent) {
    // The frame lies over the option's view, so clicks and hovering have to pass through it to
    // what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("RightMark"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 150, 60), 3));
    painter.setBrush(Qt::NoBrush);
    // A pen 3 wide is drawn half to each side of its path; the inset of 1.5 keeps the whole stroke
    // within the widget instead of having its outer half clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
  }
};

}  // namespace

// --- GiftHighlighter ---

GiftHighlighter::GiftHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      comment_(Format(QColor(120, 120, 120), false, true)),
      category_(Format(QColor(128, 0, 128), true)),
      name_(Format(QColor(0, 0, 140), true)),
      brace_(Format(QColor(160, 82, 45), true)),
      right_(Format(QColor(0, 130, 0), true)),
      wrong_(Format(QColor(180, 0, 0), true)),
      formula_(Format(QColor(0, 95, 95))),
      delimiter_(Format(QColor(0, 110, 110), true)),
      command_(Format(QColor(0, 0, 200))) {
  // The three formats used inside a formula share one background, so delimiters, commands and
  // plain symbols read as a single band.
  formula_.setBackground(QColor(236, 246, 250));
  delimiter_.setBackground(QColor(236, 246, 250));
  command_.setBackground(QColor(236, 246, 250));
}

// Repaints just the lines whose errors differ between the old map and the new one, as this runs
// after each change of the text. The first loop finds lines whose errors went away or changed, the
// second finds lines that had none before; a line with the same columns and reasons is left alone.
void GiftHighlighter::SetErrors(Errors errors) {
  std::vector<int> changed;
  for (const auto& [line, list] : errors_) {
    const auto found = errors.find(line);
    if (found == errors.end() || found->second.size() != list.size() ||
        !std::equal(list.begin(), list.end(), found->second.begin(),
                    [](const content::GiftError& a, const content::GiftError& b) {
                      return a.column == b.column && a.reason == b.reason;
                    })) {
      changed.push_back(line);
    }
  }
  for (const auto& [line, list] : errors) {
    if (errors_.find(line) == errors_.end()) {
      changed.push_back(line);
    }
  }
  // The new errors must be in place before any line is repainted, because highlightBlock takes its
  // underlines from errors_.
  errors_ = std::move(errors);
  for (const int line : changed) {
    // Errors count lines from 1 and blocks from 0. A line that had an error may since have been
    // deleted, and then there is no block to repaint.
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (block.isValid()) {
      rehighlightBlock(block);
    }
  }
}

// The stretch to underline, as a start and a length in UTF-16 units: from the error's column up to
// the next space, and at least one unit. In "ab cd" column 1 gives {0, 2}, and column 6, past the
// end, falls back to the last character and gives {4, 1}. An empty line has nothing to underline
// and gives a length of 0. The tooltip uses the same span, so what is underlined is also what
// answers to the mouse.
std::pair<int, int> GiftHighlighter::ErrorSpan(const QString& line, int column) {
  if (line.isEmpty()) {
    return {0, 0};
  }
  int from = Utf16Index(line, column);
  if (from >= line.size()) {
    from = static_cast<int>(line.size()) - 1;  // at the line's end: its last character
  }
  int to = from + 1;
  while (to < line.size() && !line[to].isSpace()) {
    ++to;
  }
  return {from, to - from};
}

void GiftHighlighter::highlightBlock(const QString& text) {
  // The state a line leaves to the next: in a formula \( … \) (1) or $$ … $$ (2), in an
  // answer's braces (4). A blank line ends a question and all of them.
  enum : int { kInline = 1, kDisplay = 2, kAnswers = 4 };
  // The first block has no predecessor and Qt reports -1 for it, which as a set of bits would mean
  // every state at once; it is raised to 0.
  int state = std::max(previousBlockState(), 0);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    state = 0;
  } else if (trimmed.startsWith(QLatin1String("//"))) {
    // A comment line leaves the state as it came, so a formula or an answer block begun above it
    // goes on below.
    setFormat(0, static_cast<int>(text.size()), comment_);
  } else if (trimmed.startsWith(QLatin1String("$CATEGORY:"), Qt::CaseInsensitive)) {
    setFormat(0, static_cast<int>(text.size()), category_);
    state = 0;
  } else {
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
      const QChar c = text[i];
      const QChar next = i + 1 < n ? text[i + 1] : QChar();
      // Within a formula only its own closing delimiter ends it, so braces, "=" and "~" there are
      // part of the formula and not answer marks. The answer bit is kept meanwhile: a formula
      // inside an option returns to the answers when it closes.
      if (state & (kInline | kDisplay)) {
        if (c == QLatin1Char('\\') && next == QLatin1Char(')') && (state & kInline)) {
          setFormat(i, 2, delimiter_);
          state &= ~kInline;
          i += 2;
        } else if (c == QLatin1Char('$') && next == QLatin1Char('$') && (state & kDisplay)) {
          setFormat(i, 2, delimiter_);
          state &= ~kDisplay;
          i += 2;
        } else if (c == QLatin1Char('\\')) {
          // A command is the backslash with the letters after it: "\frac{" colours five characters
          // and leaves the brace to the next turn. With no letter following, the maximum below
          // takes the one character after the backslash, and the minimum keeps a backslash at the
          // line's end from reaching past the text.
          int end = i + 1;
          while (end < n && IsTexLetter(text[end])) {
            ++end;
          }
          end = std::max(end, std::min(i + 2, n));  // \\, \{, \, and the like
          setFormat(i, end - i, command_);
          i = end;
        } else {
          setFormat(i, 1, formula_);
          ++i;
        }
        continue;
      }
      // This has to be tested before the general backslash, which would otherwise skip the opening
      // "\(" as an escaped character.
      if (c == QLatin1Char('\\') && next == QLatin1Char('(')) {
        setFormat(i, 2, delimiter_);
        state |= kInline;
        i += 2;
      } else if (c == QLatin1Char('\\')) {
        // Stepping over both characters keeps an escaped "\=", "\~", "\{" or "\}" from being
        // coloured as a mark or from opening or closing the answers.
        i += 2;  // an escaped character, as written
      } else if (c == QLatin1Char('$') && next == QLatin1Char('$')) {
        setFormat(i, 2, delimiter_);
        state |= kDisplay;
        i += 2;
      } else if (c == QLatin1Char(':') && next == QLatin1Char(':') && !(state & kAnswers)) {
        // A question's name is looked for on this line alone; without a closing "::" the rest of
        // the line is coloured as the name, and no state is carried to the next line.
        const int close = static_cast<int>(text.indexOf(QLatin1String("::"), i + 2));
        const int end = close < 0 ? n : close + 2;
        setFormat(i, end - i, name_);
        i = end;
      } else if (c == QLatin1Char('{')) {
        setFormat(i, 1, brace_);
        state |= kAnswers;
        ++i;
      } else if (c == QLatin1Char('}')) {
        setFormat(i, 1, brace_);
        state &= ~kAnswers;
        ++i;
      } else if ((c == QLatin1Char('=') || c == QLatin1Char('~')) && (state & kAnswers)) {
        setFormat(i, 1, c == QLatin1Char('=') ? right_ : wrong_);
        ++i;
      } else {
        ++i;
      }
    }
  }
  // Set for every kind of line, blank ones and comments too. Qt compares it with the block's
  // former state and goes on to the next block when it changed, which is how a newly opened "$$"
  // recolours the lines below it.
  setCurrentBlockState(state);

  const auto found = errors_.find(currentBlock().blockNumber() + 1);
  if (found != errors_.end()) {
    for (const content::GiftError& error : found->second) {
      const auto [from, length] = ErrorSpan(text, error.column);
      // Goes character by character, since the span may cross several colours: each keeps its own
      // format and only gains the wavy underline. It must come after the syntax colouring, which
      // would overwrite it.
      for (int k = from; k < from + length; ++k) {
        QTextCharFormat f = format(k);
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        f.setUnderlineColor(Qt::red);
        setFormat(k, 1, f);
      }
    }
  }
}

// --- GiftTextEdit ---

namespace {

class LineNumbers : public QWidget {
 public:
  explicit LineNumbers(GiftTextEdit* edit) : QWidget(edit), edit_(edit) {}
  QSize sizeHint() const override { return QSize(edit_->LineNumberWidth(), 0); }

 protected:
  // The strip holds no data of its own; the editor does the painting, because the block geometry
  // it needs is protected in QPlainTextEdit.
  void paintEvent(QPaintEvent* event) override { edit_->PaintLineNumbers(event); }

 private:
  GiftTextEdit* edit_;
};

}  // namespace

GiftTextEdit::GiftTextEdit(QWidget* parent)
    : QPlainTextEdit(parent),
      numbers_(new LineNumbers(this)),
      highlighter_(new GiftHighlighter(document())) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setAccessibleName(QStringLiteral("Текст теста"));
  setFont(ui::WindowFont(10));
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(LineNumberWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // A vertical scroll moves the pixels already drawn by the same distance as the text; any other
    // request repaints the strip at the height of the area concerned.
    if (dy != 0) {
      numbers_->scroll(0, dy);
    } else {
      numbers_->update(0, rect.y(), numbers_->width(), rect.height());
    }
  });
  setViewportMargins(LineNumberWidth(), 0, 0, 0);
}

// Each division by ten adds a digit: 1000 lines give four. Room for at least three is kept, so the
// text doesn't shift sideways when a short test grows from 9 lines to 10 or from 99 to 100. The 10
// pixels are spacing, 5 of which the painting leaves to the right of the number.
int GiftTextEdit::LineNumberWidth() const {
  int digits = 1;
  for (int max = std::max(1, blockCount()); max >= 10; max /= 10) {
    ++digits;
  }
  return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void GiftTextEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect area = contentsRect();
  // The strip fills the left margin over the full height of the contents, outside the viewport, so
  // it has to be placed by hand at each resize.
  numbers_->setGeometry(QRect(area.left(), area.top(), LineNumberWidth(), area.height()));
}

void GiftTextEdit::PaintLineNumbers(QPaintEvent* event) {
  QPainter painter(numbers_);
  painter.fillRect(event->rect(), QColor(240, 240, 240));
  // Walks from the first visible block down, each block's top being the bottom of the one before,
  // and stops below the area to paint. A wrapped line is a single block, so its number stands
  // once, beside its first row.
  QTextBlock block = firstVisibleBlock();
  int top = static_cast<int>(blockBoundingGeometry(block).translated(contentOffset()).top());
  int bottom = top + static_cast<int>(blockBoundingRect(block).height());
  const GiftHighlighter::Errors& errors = highlighter_->errors();
  while (block.isValid() && top <= event->rect().bottom()) {
    if (block.isVisible() && bottom >= event->rect().top()) {
      const int line = block.blockNumber() + 1;
      // The same map that gives the underlines turns the number of a line with errors red.
      painter.setPen(errors.count(line) != 0 ? QColor(200, 0, 0) : QColor(130, 130, 130));
      painter.drawText(0, top, numbers_->width() - 5, fontMetrics().height(), Qt::AlignRight,
                       QString::number(line));
    }
    block = block.next();
    top = bottom;
    bottom = top + static_cast<int>(blockBoundingRect(block).height());
  }
}

bool GiftTextEdit::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QTextCursor at = cursorForPosition(help->pos());
    const QTextBlock block = at.block();
    const auto found = highlighter_->errors().find(block.blockNumber() + 1);
    QStringList reasons;
    if (found != highlighter_->errors().end()) {
      // The cursor's position here counts UTF-16 units from 0, the same units as ErrorSpan's
      // result, while the error's own column counts characters from 1.
      const int column = at.positionInBlock();
      for (const content::GiftError& error : found->second) {
        const auto [from, length] = GiftHighlighter::ErrorSpan(block.text(), error.column);
        // The end is included because a cursor position lies between characters: pointing at the
        // right half of the last one can give the position after it. Errors whose spans overlap
        // are all told, one to a line.
        if (column >= from && column <= from + length) {
          reasons << QString::fromStdString(error.reason);
        }
      }
    }
    if (reasons.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), reasons.join(QLatin1Char('\n')), this);
    }
    // The tooltip event is fully handled here, with or without a reason to show.
    return true;
  }
  return QPlainTextEdit::viewportEvent(event);
}

// --- TaskPreview ---

TaskPreview::TaskPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TaskPreview"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ui::kTaskBack);
  setPalette(palette);
  setAutoFillBackground(true);
}

// Deletes the views at once, as they are children that would otherwise stay on the page under the
// next task's. The pointers are reset afterwards, so a second call finds only nulls and an empty
// list.
void TaskPreview::Clear() {
  delete views_.prompt;
  delete views_.standing;
  for (formula::RichTextView* view : views_.options) {
    delete view;
  }
  views_ = {};
  delete mark_;
  mark_ = nullptr;
}

void TaskPreview::Show(const formula::TaskPageText& text, const formula::TaskPageGeometry& geometry,
                       int rightOption) {
  // Painting is held back while the old views go and the new ones come, so the page changes in one
  // step without a flicker.
  setUpdatesEnabled(false);
  Clear();
  setFixedSize(geometry.client);
  views_ = formula::MakeTaskPageViews(this, text, geometry, ui::TaskFonts());
  for (QWidget* view : std::initializer_list<QWidget*>{views_.prompt, views_.standing}) {
    // A child added to a parent already on screen stays hidden until it is shown, so every view
    // made here needs this.
    view->show();
  }
  views_.standing->setVisible(!text.standing.empty());
  for (formula::RichTextView* view : views_.options) {
    view->setFocusPolicy(Qt::NoFocus);  // the teacher's text keeps the keyboard
    view->show();
  }
  // Options count from 1; a number outside the views made, 0 included, leaves the page without a
  // frame.
  if (rightOption >= 1 && rightOption <= static_cast<int>(views_.options.size())) {
    mark_ = new RightMark(this);
    // The frame reaches 4 pixels beyond the option on each side, so its line runs round the
    // option. Being created after the views, it is stacked above them.
    mark_->setGeometry(
        views_.options[static_cast<std::size_t>(rightOption - 1)]->geometry().adjusted(-4, -4, 4,
                                                                                       4));
    mark_->setAccessibleName(QStringLiteral("Верный ответ: %1").arg(rightOption));
    mark_->setToolTip(QStringLiteral("Верный ответ (ученик этой рамки не видит)"));
    mark_->show();
  }
  setUpdatesEnabled(true);
  update();
}

// --- TestEditor ---

TestEditor::TestEditor(const QString& resultsPath, QWidget* parent)
    : QMainWindow(parent),
      resultsPath_(resultsPath),
      edit_(new GiftTextEdit),
      preview_(new TaskPreview),
      previewTitle_(new QLabel),
      previewArea_(new QScrollArea),
      errorList_(new QListWidget),
      timer_(new QTimer(this)),
      fonts_(ui::TaskFonts()) {
  // Closing destroys the window, so it has to be made with new and not be used after an accepted
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* splitter = new QSplitter(Qt::Horizontal);
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* textSplit = new QSplitter(Qt::Vertical);
  textSplit->addWidget(edit_);
  errorList_->setAccessibleName(QStringLiteral("Ошибки"));
  errorList_->setFont(ui::WindowFont(9.75));
  textSplit->addWidget(errorList_);
  textSplit->setStretchFactor(0, 4);
  textSplit->setStretchFactor(1, 1);
  textSplit->setSizes({500, 100});
  leftLayout->addWidget(textSplit);
  splitter->addWidget(left);

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  previewTitle_->setObjectName(QStringLiteral("PreviewTitle"));
  QFont titleFont = ui::WindowFont(11, true);
  previewTitle_->setFont(titleFont);
  rightLayout->addWidget(previewTitle_);
  previewArea_->setWidget(preview_);
  previewArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  previewArea_->setFrameShape(QFrame::NoFrame);
  rightLayout->addWidget(previewArea_, 1);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);

  timer_->setSingleShot(true);
  timer_->setInterval(0);  // coalesced: the keystrokes waiting are handled before it runs
  connect(timer_, &QTimer::timeout, this, &TestEditor::UpdatePreview);
  connect(edit_->document(), &QTextDocument::contentsChanged, this, &TestEditor::Schedule);
  connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, &TestEditor::Schedule);
  // Qt shows the modified state through the "[*]" in the title, which SetPath puts there.
  connect(edit_->document(), &QTextDocument::modificationChanged, this,
          &QWidget::setWindowModified);
  // Enter on a row and a click both lead to the error; when one action sends both signals, the
  // second only puts the cursor in the same place again.
  connect(errorList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { GoToError(errorList_->row(item)); });
  connect(errorList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { GoToError(errorList_->row(item)); });
  MakeActions();
  SetPath({});
  // Within the screen's free area, a school laptop's 1024 x 768 too, the preview getting the
  // larger share, enough for a pupil's page of the built-in windows' width.
  QSize size(1200, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    // On a free area of 1024 x 768 the bounds are 1008 x 728, so the window becomes 1008 x 700;
    // the 16 and 40 pixels leave room for the window's frame and title. The text then gets 403 of
    // the width and the preview the other 605.
    size = size.boundedTo(QSize(free.width() - 16, free.height() - 40));
  }
  resize(size);
  splitter->setSizes({size.width() * 2 / 5, size.width() - size.width() * 2 / 5});
}

void TestEditor::MakeActions() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  QAction* empty = file->addAction(QStringLiteral("Новый тест"), this, [this] {
    if (MaySetAside()) {
      NewTest(journal::EmptyTestTemplate());
    }
  });
  empty->setShortcut(QKeySequence::New);
  file->addAction(QStringLiteral("Новый тест из встроенного"), this, [this] {
    if (MaySetAside()) {
      NewTest(journal::EditorText(content::BuiltinTestFile()));
    }
  });
  file->addSeparator();
  QAction* open = file->addAction(QStringLiteral("Открыть…"), this, [this] {
    if (!MaySetAside()) {
      return;
    }
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Открыть тест"),
                                     path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath(),
                                     QStringLiteral("Тесты (*.gift *.txt);;Все файлы (*)"));
    if (!chosen.isEmpty()) {
      OpenFile(chosen);
    }
  });
  open->setShortcut(QKeySequence::Open);
  recentMenu_ = file->addMenu(QStringLiteral("Недавние"));
  RefreshRecentMenu();
  file->addSeparator();
  QAction* save = file->addAction(QStringLiteral("Сохранить"), this, [this] { Save(); });
  save->setShortcut(QKeySequence::Save);
  QAction* saveAs = file->addAction(QStringLiteral("Сохранить как…"), this, [this] { SaveAs(); });
  saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  file->addSeparator();
  file->addAction(QStringLiteral("Закрыть"), this, &QWidget::close)
      ->setShortcut(QKeySequence::Close);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
  QAction* undo = edit->addAction(QStringLiteral("Отменить"), edit_, &QPlainTextEdit::undo);
  undo->setShortcut(QKeySequence::Undo);
  // The signal below tells only of changes, so the action has to start disabled by hand, as there
  // is nothing to undo yet; the same holds for redo.
  undo->setEnabled(false);
  connect(edit_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
  QAction* redo = edit->addAction(QStringLiteral("Повторить"), edit_, &QPlainTextEdit::redo);
  redo->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  redo->setEnabled(false);
  connect(edit_, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);

  QToolBar* tools = addToolBar(QStringLiteral("Вставить"));
  tools->setMovable(false);
  struct Button {
    const char* text;
    const char* tip;
    journal::Construct construct;
  };
  static constexpr Button kButtons[] = {
      {"Дробь", "\\frac{…}{…}", journal::Construct::Fraction},
      {"Степень", "^{…}", journal::Construct::Power},
      {"Корень", "\\sqrt{…}", journal::Construct::Root},
      {"Индекс", "_{…}", journal::Construct::Index},
      {"Скобки", "\\left( … \\right)", journal::Construct::Brackets},
      {"Система", "\\begin{cases} … \\end{cases}", journal::Construct::System},
  };
  for (const Button& button : kButtons) {
    QAction* action = tools->addAction(QString::fromUtf8(button.text), this,
                                       [this, c = button.construct] { Insert(c); });
    action->setToolTip(QString::fromUtf8(button.text) + QLatin1Char(' ') +
                       QString::fromUtf8(button.tip) +
                       QStringLiteral(": выделенный текст станет содержимым"));
  }
  tools->addSeparator();
  tools
      ->addAction(QStringLiteral("Новый вопрос"), this,
                  [this] { Insert(journal::Construct::Question); })
      ->setToolTip(QStringLiteral("Заготовка вопроса с четырьмя ответами после текущего"));
}

void TestEditor::Schedule() {
  // A run already waiting serves this change too, since it reads the text and the cursor when it
  // fires. A key press that changes both sends two signals and still costs one update.
  if (!timer_->isActive()) {
    timer_->start();
  }
}

void TestEditor::ReadText() {
  // Only when the text changed: the highlighter's own repainting of a line signals too.
  QString text = edit_->toPlainText();
  // The flag makes the very first reading happen even for an empty text, which would otherwise
  // equal the empty readText_ and leave the error list unfilled.
  if (read_ && text == readText_) {
    return;
  }
  draft_.SetText(text.toStdString());
  readText_ = std::move(text);
  read_ = true;
  ShowErrors();
}

// Rows are added in the order of the draft's errors, and GoToError relies on it: row n of the list
// is error n. The same errors are grouped by line for the highlighter.
void TestEditor::ShowErrors() {
  const std::vector<content::GiftError>& errors = draft_.read().errors;
  GiftHighlighter::Errors byLine;
  errorList_->clear();
  for (const content::GiftError& error : errors) {
    byLine[error.line].push_back(error);
    errorList_->addItem(QStringLiteral("Строка %1, столбец %2: %3")
                            .arg(error.line)
                            .arg(error.column)
                            .arg(QString::fromStdString(error.reason)));
  }
  if (errors.empty()) {
    // Without errors the list holds one row with the summary. Clicking it does nothing, because
    // GoToError finds row 0 outside an empty list of errors.
    errorList_->addItem(QString::fromStdString(content::GiftSummary(draft_.read())));
  }
  edit_->highlighter()->SetErrors(std::move(byLine));
}

void TestEditor::GoToError(int row) {
  const std::vector<content::GiftError>& errors = draft_.read().errors;
  if (row < 0 || row >= static_cast<int>(errors.size())) {
    return;
  }
  const content::GiftError& error = errors[static_cast<std::size_t>(row)];
  const QTextBlock block = edit_->document()->findBlockByNumber(error.line - 1);
  if (!block.isValid()) {
    return;
  }
  QTextCursor cursor(block);
  // The block's position is that of its first character in the document, to which the place within
  // the line is added.
  cursor.setPosition(block.position() + Utf16Index(block.text(), error.column));
  edit_->setTextCursor(cursor);
  edit_->centerCursor();
  edit_->setFocus();
}

void TestEditor::UpdatePreview() {
  // Opening a file or starting a test calls this directly, and the text set there has already
  // started the timer; stopping it spares a second run for the same change.
  timer_->stop();
  ReadText();
  const content::GiftTest& test = draft_.read().test;
  const int line = edit_->textCursor().blockNumber() + 1;
  const std::optional<journal::TaskPlace> place = draft_.TaskAt(line);
  if (!place) {
    preview_->Clear();
    // Without a task the page shrinks to nothing, so its background doesn't remain as an empty
    // sheet.
    preview_->setFixedSize(0, 0);
    previewTitle_->setText(QStringLiteral("В тексте нет ни одного задания"));
    return;
  }

  // Every task's measures, made again only for a task whose text changed; the pages' size is
  // the largest task's, as in the pupil's windows.
  const std::string& text = draft_.text();
  // Byte offsets where the lines begin: "ab\ncd" gives 0 and 3. A line past the last one maps to
  // the end of the text, so the final task's piece can be cut out in the same way as the others.
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lineStarts.push_back(i + 1);
    }
  }
  const auto lineAt = [&](int l) {
    return l - 1 < static_cast<int>(lineStarts.size()) ? lineStarts[static_cast<std::size_t>(l - 1)]
                                                       : text.size();
  };
  std::unordered_map<std::string, Measured> kept;
  std::vector<Measured*> tasks;
  Measured* current = nullptr;
  for (std::size_t v = 0; v < test.variants.size(); ++v) {
    for (std::size_t t = 0; t < test.variants[v].tasks.size(); ++t) {
      const content::GiftTask& task = test.variants[v].tasks[t];
      const std::size_t from = lineAt(task.line);
      // The key is the task's own lines, from its first up to the start of the line after its
      // last. A task that only moved because lines were added above it keeps its key and so its
      // measures. The maximum keeps the length from going negative should lastLine be below line.
      std::string key = text.substr(from, lineAt(std::max(task.line, task.lastLine) + 1) - from);
      auto found = kept.find(key);
      // Looks first among the tasks already passed in this run, then in the last run's map, and
      // measures anew only when neither has the text. Two tasks with identical text share one
      // entry. What is not carried over to the new map is dropped with the old one, so the map
      // doesn't grow with every edit.
      if (found == kept.end()) {
        auto old = measured_.find(key);
        if (old != measured_.end()) {
          found = kept.emplace(std::move(key), std::move(old->second)).first;
        } else {
          Measured m;
          m.text = PageTextOf(task);
          m.measure = formula::MeasureTask(m.text, fonts_);
          found = kept.emplace(std::move(key), std::move(m)).first;
        }
      }
      tasks.push_back(&found->second);
      if (v == place->variant && t == place->task) {
        current = &found->second;
      }
    }
  }
  measured_ = std::move(kept);  // the map's nodes stay where they are: the pointers hold

  const QSize room = formula::TaskPageRoom();
  std::vector<formula::TaskMeasure> measures;
  measures.reserve(tasks.size());
  for (const Measured* m : tasks) {
    measures.push_back(m->measure);
  }
  const int width = formula::TaskPageWidth(measures, room);
  std::vector<formula::TaskSized> sized;
  sized.reserve(tasks.size());
  for (Measured* m : tasks) {
    // Sizing depends on the common width, so an unchanged task is sized again only when that width
    // changed: an edit that leaves the widest task as it was sizes just the edited task, while one
    // that widens the page sizes them all.
    if (m->sizedWidth != width) {
      m->sized = formula::SizeTask(m->text, m->measure, fonts_, width, room);
      m->sizedWidth = width;
    }
    sized.push_back(m->sized);
  }
  const QSize client(width, formula::TaskPageHeight(sized, room));
  const content::GiftTask& task = test.variants[place->variant].tasks[place->task];
  preview_->Show(current->text,
                 formula::PlaceTask(current->sized, current->measure.optionCount, client),
                 task.RightOption());
  previewTitle_->setText(
      QStringLiteral("Вариант %1, задание %2%3")
          .arg(test.variants[place->variant].number)
          .arg(place->task + 1)
          .arg(place->inside ? QString() : QStringLiteral(" (ближайшее к курсору)")));
}

void TestEditor::Insert(journal::Construct construct) {
  QTextCursor cursor = edit_->textCursor();
  const QString all = edit_->toPlainText();
  // Taken before the insertion, which moves the cursor; the new selection is counted from here.
  const int start = cursor.selectionStart();
  const std::string utf8 = all.toStdString();
  journal::Insertion in;
  if (construct == journal::Construct::Question) {
    in = journal::InsertQuestion(utf8, Utf8Offset(all, cursor.position()));
    // The place to insert comes back in UTF-8 bytes of the whole text. Two Cyrillic letters before
    // it make 4 bytes but cursor position 2.
    const int at = Utf16Length(std::string_view(utf8).substr(0, in.at));
    cursor.setPosition(at);
    cursor.insertText(QString::fromStdString(in.text));
    // The first call sets the anchor and the second drags the cursor from it, so the part between
    // selectFrom and selectTo is left selected and typing replaces it.
    cursor.setPosition(at + Utf16Length(std::string_view(in.text).substr(0, in.selectFrom)));
    cursor.setPosition(at + Utf16Length(std::string_view(in.text).substr(0, in.selectTo)),
                       QTextCursor::KeepAnchor);
  } else {
    // A selection over several lines has the paragraph separator between them.
    const std::string selected =
        cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).toStdString();
    in = journal::InsertConstruct(construct, selected,
                                  journal::InFormula(utf8, Utf8Offset(all, start)));
    cursor.insertText(QString::fromStdString(in.text));  // one step to undo
    cursor.setPosition(start + Utf16Length(std::string_view(in.text).substr(0, in.selectFrom)));
    cursor.setPosition(start + Utf16Length(std::string_view(in.text).substr(0, in.selectTo)),
                       QTextCursor::KeepAnchor);
  }
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

bool TestEditor::OpenFile(const QString& path) {
  std::string bytes;
  const platform::Error error =
      platform::ReadWholeFile(QDir::toNativeSeparators(path).toStdString(), bytes);
  // A failed reading returns before anything is touched: the text, its path and the list of recent
  // files stay as they were.
  if (error) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Не удалось открыть тест %1: %2.")
                             .arg(QDir::toNativeSeparators(path),
                                  QString::fromStdString(journal::ReasonInWords(error.code))));
    return false;
  }
  // The form of the file's line endings and its byte order mark are noted here and given to
  // FileBytes when saving. Replacing the whole text also empties the undo history and leaves the
  // document unmodified.
  edit_->setPlainText(QString::fromStdString(journal::EditorText(bytes, &crlf_, &bom_)));
  SetPath(path);
  AddRecent(path);
  UpdatePreview();
  return true;
}

void TestEditor::NewTest(const std::string& text, const QString& path) {
  edit_->setPlainText(QString::fromStdString(text));
  crlf_ = true;  // as the built-in test is written: so that Notepad shows it as it is
  bom_ = true;
  SetPath(path);
  // Must follow setPlainText, which clears the flag. With it set, even an untouched new test is
  // asked about before it is set aside.
  edit_->document()->setModified(true);
  UpdatePreview();
}

bool TestEditor::Save() {
  return path_.isEmpty() ? SaveAs() : SaveTo(path_);
}

bool TestEditor::SaveAs() {
  QString offered = path_;
  // A test without a file is offered the home folder and its title as the name, or a plain word
  // when it has no title. Cancelling the dialog gives false, which callers take as not saved.
  if (offered.isEmpty()) {
    const QString title = QString::fromStdString(draft_.read().test.title);
    offered =
        QDir(QDir::homePath())
            .filePath((title.isEmpty() ? QStringLiteral("тест") : title) + QStringLiteral(".gift"));
  }
  const QString chosen = QFileDialog::getSaveFileName(
      this, QStringLiteral("Сохранить тест"), offered,
      QStringLiteral("Тесты (*.gift);;Текстовые файлы (*.txt);;Все файлы (*)"));
  return !chosen.isEmpty() && SaveTo(chosen);
}

bool TestEditor::SaveTo(const QString& path) {
  const std::string bytes = journal::FileBytes(edit_->toPlainText().toStdString(), crlf_, bom_);
  const journal::ExportOutcome written =
      journal::WriteExport(QDir::toNativeSeparators(path).toStdString(), bytes,
                           QDir::toNativeSeparators(resultsPath_).toStdString());
  // On failure the document stays modified and the path unchanged, so closing the window after
  // this still asks about the text.
  if (!written.ok) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Тест не сохранён, его текст остаётся в окне.\n\n") +
                             QString::fromStdString(written.message));
    return false;
  }
  edit_->document()->setModified(false);
  SetPath(path);
  AddRecent(path);
  return true;
}

// True when the present text may be replaced or closed: it is unmodified, was saved just now, or
// was given up by choice. Choosing to save and then cancelling the file dialog, or failing to
// write, gives false, so the action that asked is called off and the text is kept.
bool TestEditor::MaySetAside() {
  if (!edit_->document()->isModified()) {
    return true;
  }
  const QString name = path_.isEmpty()
                           ? QStringLiteral("новом тесте")
                           : QStringLiteral("тесте «%1»").arg(QFileInfo(path_).fileName());
  const QMessageBox::StandardButton answer = QMessageBox::question(
      this, windowTitle(), QStringLiteral("Сохранить изменения в %1?").arg(name),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Save) {
    return Save();
  }
  return answer == QMessageBox::Discard;
}

void TestEditor::closeEvent(QCloseEvent* event) {
  // The menu's close action and the window's own button both arrive here, so neither can skip the
  // question.
  if (MaySetAside()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TestEditor::SetPath(const QString& path) {
  path_ = path;
  const QString name = path.isEmpty() ? QStringLiteral("новый тест")
                                      : QDir::toNativeSeparators(QFileInfo(path).fileName());
  // Qt replaces "[*]" with an asterisk while the window is marked as modified and hides it
  // otherwise; without it in the title, setWindowModified would have nothing to show.
  setWindowTitle(QStringLiteral("%1[*] — Тест").arg(name));
  setWindowModified(edit_->document()->isModified());
}

QStringList TestEditor::RecentFiles() {
  return QSettings().value(kRecentKey).toStringList();
}

void TestEditor::AddRecent(const QString& path) {
  QStringList recent = RecentFiles();
  // Paths are kept absolute, so one file reached by different relative paths is one entry.
  // Removing it before it is put first moves a known file to the top instead of listing it twice;
  // with eight others already there, the new one makes nine and the oldest falls off.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  recent.removeAll(absolute);
  recent.prepend(absolute);
  while (recent.size() > kMaxRecent) {
    recent.removeLast();
  }
  QSettings().setValue(kRecentKey, recent);
  RefreshRecentMenu();
}

void TestEditor::RefreshRecentMenu() {
  // The menu is built anew from the settings each time, so it also takes in what another editor
  // window has stored by then.
  recentMenu_->clear();
  const QStringList recent = RecentFiles();
  for (const QString& file : recent) {
    // The path is captured by value, since the list it comes from ends with this method while the
    // action lives on. The separators are changed for display alone.
    recentMenu_->addAction(QDir::toNativeSeparators(file), this, [this, file] {
      if (MaySetAside()) {
        OpenFile(file);
      }
    });
  }
  recentMenu_->setEnabled(!recent.isEmpty());
}

}  // namespace journalapp
