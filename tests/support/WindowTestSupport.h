#pragma once

#include "app/BackgroundLog.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowDialogs.h"
#include "support/DemoLinkFolder.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace tervano::test {

// The window's dialogs, answered from the test: messages are recorded, the pickers return
// what the test put in, a question is answered with answer.
class RecordingDialogs final : public WindowDialogs {
public:
    QStringList informationShown;
    QStringList errorsShown;
    QStringList questionsAsked;
    QStringList folderAnswers;       // taken from the front, one per folder picker
    QStringList fileAnswers;         // the same for the file pickers
    QList<QStringList> filesAnswers; // the same for the pickers of one or several files
    // What each picker of files was asked: "caption|start folder|filter|selected filter|
    // several".
    QStringList filesAsked;
    QStringList documentsOpened;
    QStringList saveStartsAsked; // what each picker of a file to write was told to start at
    bool answer = false;

    void information(QWidget*, const QString& text) override { informationShown.append(text); }
    void error(QWidget*, const QString& text) override { errorsShown.append(text); }
    bool question(QWidget*, const QString& text) override {
        questionsAsked.append(text);
        return answer;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    QString chooseOpenFile(QWidget*, const QString&, const QString&, const QString&,
                           const QString&) override {
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QStringList chooseOpenFiles(QWidget*, const QString& caption, const QString& startFolder,
                                const QString& filter, const QString& selectedFilter,
                                bool several) override {
        filesAsked.append(
            QStringList{caption, startFolder, filter, selectedFilter, several ? "several" : "one"}
                .join('|'));
        return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
    }
    void openDocument(const QString& path) override { documentsOpened.append(path); }
    QString chooseSaveFile(QWidget*, const QString&, const QString& start, const QString&,
                           const QString&) override {
        saveStartsAsked.append(start);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

// A demo link folder with the process environment pointed at it (each test runs in a
// process of its own, so the ODBC settings are read once).
class WindowDemoFolder : public DemoLinkFolder {
public:
    WindowDemoFolder() { useInThisProcess(); }
};

// The program as main() wires it, with the dialogs answered by the test; argument is the
// command line's first argument (FULLDEBUG, say).
struct WindowProgram {
    explicit WindowProgram(const QString& linkFolder, const QString& argument = {})
        : session(RunModes::fromArguments({QStringLiteral("tervanomyob"), argument}), linkFolder,
                  ui, log),
          run(session), window(session, run, dialogs) {
        window.attach(ui);
    }

    // Shows the window and waits for its first show's work (settings, links) to end.
    void show() {
        window.show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.formShown(); }, 20000));
    }

    RecordingDialogs dialogs;
    DialogUserInterface ui{dialogs};
    BackgroundLog log;
    LinkSession session;
    PostingRun run;
    MainWindow window;
};

} // namespace tervano::test
