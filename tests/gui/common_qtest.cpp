// The shared window base: the text boundary, the prompter and its hook (also from a
// worker thread), the window shape, the tooltip text and background results.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "gui/common/background_task.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/gbk_text.h"
#include "gui/common/link_label.h"
#include "gui/common/qt_prompter.h"
#include "gui/common/tooltip_style.h"
#include "gui/common/window_skin.h"
#include "support/gui_test_support.h"

using namespace krv;
using namespace krv::gui;

// Qt Test runs these private slots in the order they are declared, and each slot whose name ends
// in _data supplies rows to the slot with the same name minus that suffix.
class CommonTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs after every test function, so answers, prompt records or file names that one case leaves
  // in the hooks are reset before the next case starts.
  void cleanup() { test::ResetDialogHooks(); }

  // Each row pairs a byte string with the Unicode text it must turn into; the ascii row checks
  // that plain bytes pass through unchanged, and the other rows include non-ASCII bytes.
  void gbkTextCrossesTheBoundaryBothWays_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("unicode");
    QTest::newRow("ascii") << QByteArray("Korvan") << QStringLiteral("Korvan");
    QTest::newRow("chinese") << QByteArray("\xD5\xFD\xB3\xA3") << QStringLiteral(u"正常");
    QTest::newRow("mixed") << QByteArray("IP:\xB1\xBE\xBB\xFA") << QStringLiteral(u"IP:本机");
  }
  // Both directions are checked: the bytes must decode to the text, and the text must encode back
  // to the exact same bytes, so a conversion that loses or replaces characters fails one of the
  // two comparisons.
  void gbkTextCrossesTheBoundaryBothWays() {
    QFETCH(QByteArray, gbk);
    QFETCH(QString, unicode);
    QCOMPARE(FromGbk(gbk.toStdString()), unicode);
    QCOMPARE(QByteArray::fromStdString(ToGbk(unicode)), gbk);
  }

  // Two answers are queued, false then true, and the first AskYesNo must return false, so queued
  // answers are taken in the order they were set.
  void hookedPromptsAreAnsweredAndRecordedInOrder() {
    QtPrompter prompter;
    QtPrompter::SetNextAnswer(false);
    QtPrompter::SetNextAnswer(true);
    QVERIFY(!prompter.AskYesNo("Korvan", "\xC8\xB7\xB6\xA8\xA3\xBF"));
    prompter.ShowMessage("Korvan", PromptIcon::Error, "<b>x</b>");
    // Records come back in the order the prompts were shown; the question gets the Question icon
    // and question=true even though AskYesNo is given no icon.
    const std::vector<ShownPrompt> shown = QtPrompter::ShownPrompts();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[0].caption, QStringLiteral("Korvan"));
    QCOMPARE(shown[0].text, QStringLiteral(u"确定？"));
    QCOMPARE(shown[0].icon, PromptIcon::Question);
    QVERIFY(shown[0].question);
    // The message text is recorded exactly as it was passed, markup included.
    QCOMPARE(shown[1].text, QStringLiteral("<b>x</b>"));
    QCOMPARE(shown[1].icon, PromptIcon::Error);
    QVERIFY(!shown[1].question);
  }

  // The worker blocks inside AskYesNo; -1 means no answer yet, and 1 can only appear once the
  // prompt has been served while the main thread keeps processing events.
  void aWorkerAsksOnTheWindowThreadAndOnlyTheWorkerWaits() {
    QtPrompter prompter;
    QtPrompter::SetNextAnswer(true);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = prompter.AskYesNo("Korvan", "?") ? 1 : 0; });
    // The window thread keeps running its loop until the worker got its answer.
    QTRY_COMPARE(answer.load(), 1);
    // The join comes only after the answer is seen, so the thread has finished before the captured
    // locals go out of scope.
    worker.join();
    QCOMPARE(QtPrompter::ShownPrompts().size(), std::size_t{1});
  }

  // Each row pairs a key pressed on the real message box with the value AskYesNo must return.
  void unhookedBoxesShowServerTextPlainAndEscapeAnswersNo_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << true;
  }
  // No answer is queued here, so the prompter has to open a real modal box.
  void unhookedBoxesShowServerTextPlainAndEscapeAnswersNo() {
    QFETCH(int, key);
    QFETCH(bool, answer);
    QtPrompter prompter;
    Qt::TextFormat format = Qt::AutoText;
    QString shown_text;
    // A zero-delay timer fires from inside the modal box's own event loop, while AskYesNo is still
    // blocked; it inspects the active box and closes it with the row's key.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      format = box->textFormat();
      shown_text = box->text();
      QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    QCOMPARE(prompter.AskYesNo("Korvan", "<b>x</b>"), answer);
    // Plain format means the markup is shown literally, which the next comparison confirms through
    // the stored text.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown_text, QStringLiteral("<b>x</b>"));
  }

  // The queued name is returned by the open dialog and its caption is recorded; a queued empty
  // name makes the save dialog return empty, the same result as a cancelled dialog.
  void fileDialogHookAnswersOnce() {
    SetNextFileName(QStringLiteral("/tmp/a.wav"));
    QCOMPARE(ChooseOpenFileName(nullptr, QStringLiteral("pick"), {}, {}),
             QStringLiteral("/tmp/a.wav"));
    QCOMPARE(LastFileDialogCaption(), QStringLiteral("pick"));
    SetNextFileName(QString());
    QVERIFY(ChooseSaveFileName(nullptr, QStringLiteral("save"), {}, {}).isEmpty());
  }

  // For 840×614 the last pixel is (839,613); all four corner pixels must lie outside, and at the
  // top left both direct neighbours must lie inside, so that cut is a single pixel.
  void windowShapeCutsOnlyTheCornerPixels_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("top right corner") << QPoint(839, 0) << false;
    QTest::newRow("bottom left corner") << QPoint(0, 613) << false;
    QTest::newRow("bottom right corner") << QPoint(839, 613) << false;
    QTest::newRow("beside the corner") << QPoint(1, 0) << true;
    QTest::newRow("below the corner") << QPoint(0, 1) << true;
    QTest::newRow("middle") << QPoint(420, 300) << true;
  }
  void windowShapeCutsOnlyTheCornerPixels() {
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(MakeRoundedWindowRegion(QSize(840, 614)).contains(point), inside);
  }

  // The dialog is really shown because the mask is applied on resize and the drag needs mapped
  // screen positions.
  void skinnedDialogIsShapedOnResizeAndDraggedByItsBackground() {
    SkinnedDialog dialog;
    dialog.resize(200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog.mask(), MakeRoundedWindowRegion(QSize(200, 100)));
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(241, 241, 241));
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(50, 50));
    // The move is built by hand so it can report the left button as held; going from (50,50) to
    // (80,70) is a shift of (30,20), which the last check expects on the window position.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 70), dialog.mapToGlobal(QPointF(80, 70)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(80, 70));
    QCOMPARE(dialog.pos(), start + QPoint(30, 20));
  }

  void tooltipShowsServerTextAsPlainText() {
    // The input has angle brackets and an ampersand; the output must hold them escaped, and no
    // element from the input may survive as markup.
    const QString markup = MakeTooltipMarkup(QStringLiteral("<img src=x> & [admin]"));
    QVERIFY(markup.contains(QStringLiteral("&lt;img src=x&gt; &amp; [admin]")));
    QVERIFY(!markup.contains(QStringLiteral("<img")));
  }

  // Text shaped like an anchor stays plain, and one press and release at (5,5), inside the 100×20
  // label, must emit clicked exactly once.
  void linkLabelClicksAndKeepsItsTextPlain() {
    LinkLabel link(QStringLiteral("<a href='x'>y</a>"));
    QCOMPARE(link.textFormat(), Qt::PlainText);
    QSignalSpy clicked(&link, &LinkLabel::clicked);
    link.resize(100, 20);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
  }

  // QTRY_COMPARE keeps this thread's event loop running until the result arrives, and the second
  // check confirms the callback ran on this thread, not the pool thread.
  void backgroundResultsReachTheWindowThreadAndDieWithTheirOwner() {
    auto owner = std::make_unique<QObject>();
    Qt::HANDLE result_thread = nullptr;
    int result = 0;
    RunInBackground(
        owner.get(), [] { return 42; },
        [&](int value) {
          result = value;
          result_thread = QThread::currentThreadId();
        });
    QTRY_COMPARE(result, 42);
    QCOMPARE(result_thread, QThread::currentThreadId());

    // This task spins until release is set, so its owner can be destroyed while the task is still
    // running.
    std::atomic<bool> release{false};
    bool called = false;
    RunInBackground(
        owner.get(),
        [&release] {
          while (!release) {
            QThread::msleep(1);
          }
        },
        [&called] { called = true; });
    // The owner is deleted before the task is released, so any result would arrive after the owner
    // is gone.
    owner.reset();
    release = true;
    // Waiting for the pool and then processing events flushes both the task and any queued
    // delivery, so the check below covers a late callback too.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!called);
  }
};

QTEST_MAIN(CommonTest)
#include "common_qtest.moc"
